/*
 * Turns the loosely typed map a screen is opened with into a checked argument struct, and back
 * into a map. Reading fails as a whole when the required id is missing, while a missing optional
 * entry leaves a default or an unset field. The keys written by toValue() are the ones from()
 * reads, so the two must change together. A separate fixed table links record keys to permission
 * paths.
 */
#include "components/routes/screen_routes.h"

#include "core/value_ids.h"

namespace tarvik {

namespace {

// A route's id, given as a number or as its text.
std::optional<qint64> routeIdOf(const Value &value)
{
    return idFromValue(value, IdForm::Int | IdForm::Text);
}

} // namespace

std::optional<ProcessScreenArguments> ProcessScreenArguments::from(const Value &arguments)
{
    // Anything that is not a map takes the same path as an empty map, so the missing required id
    // ends in nullopt.
    const ValueMap map = arguments.isMap() ? arguments.toMap() : ValueMap();
    const std::optional<qint64> id = routeIdOf(map.value("processId"));
    if (!id)
        return std::nullopt;
    ProcessScreenArguments a;
    a.processId = *id;
    a.pageId = routeIdOf(map.value("pageId"));
    // A negative page id counts as no page: -1 is dropped, while 0 is kept.
    if (a.pageId && *a.pageId < 0)
        a.pageId.reset();
    a.companyId = routeIdOf(map.value("companyId"));
    a.parentId = routeIdOf(map.value("parentId"));
    a.validateStep = routeIdOf(map.value("validateStep"));
    // The text is taken as it is, and a value of another type leaves fromPage unset instead of
    // failing the whole read.
    if (const Value &from = map.value("fromPage"); from.isText())
        a.fromPage = from.toText();
    return a;
}

std::optional<ActivityCaptureArguments> ActivityCaptureArguments::from(const Value &arguments)
{
    const ValueMap map = arguments.isMap() ? arguments.toMap() : ValueMap();
    const std::optional<qint64> id = routeIdOf(map.value("instanceId"));
    if (!id)
        return std::nullopt;
    // A missing activity id becomes 0, so callers cannot tell it from an explicit 0.
    return ActivityCaptureArguments{*id, routeIdOf(map.value("activityId")).value_or(0)};
}

Value ActivityCaptureArguments::toValue() const
{
    return Value(ValueMap{{"instanceId", Value(instanceId)}, {"activityId", Value(activityId)}});
}

Value ProcessScreenArguments::toValue() const
{
    // Optional fields get a key only when they are set, so that from() reads the others back as
    // unset rather than as 0 or empty text.
    ValueMap map{{"processId", Value(processId)}};
    if (pageId)
        map.insert("pageId", Value(*pageId));
    if (companyId)
        map.insert("companyId", Value(*companyId));
    if (parentId)
        map.insert("parentId", Value(*parentId));
    if (validateStep)
        map.insert("validateStep", Value(*validateStep));
    if (fromPage)
        map.insert("fromPage", Value(*fromPage));
    return Value(std::move(map));
}

const QList<QPair<QString, QString>> &equipmentDetailProperties()
{
    // Built once on the first call and kept for the life of the program, so the returned reference
    // stays valid. Paths are not unique: "article" and "codeArticle" share one, so the table
    // cannot be read backwards from path to key.
    static const QList<QPair<QString, QString>> table{
            {"nom", "/mm_equipement"},
            {"image", "/mm_equipement/general/image"},
            {"text1", "/mm_equipement/general/text1"},
            {"text2", "/mm_equipement/general/text2"},
            {"text3", "/mm_equipement/general/text3"},
            {"text4", "/mm_equipement/general/text4"},
            {"numero", "/mm_equipement/general/number"},
            {"code_rfid", "/mm_equipement/general/code-rfid"},
            {"article", "/mm_equipement/general/code-article"},
            {"unite", "/mm_equipement/general/units"},
            {"coordonnees", "/mm_equipement/general/contact-detail"},
            {"icone", "/mm_equipement/general/icon"},
            {"associee", "/mm_equipement/general/gamme-associate"},
            {"commentaires", "/mm_equipement/general/comment"},
            {"etat_initial", "/mm_equipement/general/etat-initial"},
            {"etat_en_cours", "/mm_equipement/general/etat-current"},
            {"releves", "/mm_equipement/releves"},
            {"codeArticle", "/mm_equipement/general/code-article"},
            {"delaisReappro", "/mm_equipement/general/reorder-time"},
            {"coutUnitaire", "/mm_equipement/general/unit-cost"},
    };
    return table;
}

std::optional<QString> equipmentDetailProperty(const QString &recordKey)
{
    // The match is exact and case-sensitive, and the first hit wins: "numero" gives
    // "/mm_equipement/general/number", while "Numero" gives nullopt.
    for (const auto &[key, path] : equipmentDetailProperties()) {
        if (key == recordKey)
            return path;
    }
    return std::nullopt;
}

} // namespace tarvik
