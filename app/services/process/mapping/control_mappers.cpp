/*
 * Turns one element's value, or a fact about its process or step, into display entries added to a
 * copy of the given map. The main entry sits under the element's id; some mappers add a second one
 * under a prefixed or suffixed key with ids, compact dates or labels per language. Mappers of
 * stored records go through lookup, which throws MappingError for an id of the wrong kind and
 * gives an empty optional for an unknown one, and each mapper decides what an unknown id leaves
 * behind. CloneMapper resolves a pointer and passes the value on to the mapper of the target's
 * type.
 */
#include "services/process/mapping/control_mappers.h"

#include "core/utils/date_utils.h"
#include "services/process/data_utils.h"
#include "services/process/display_text.h"
#include "services/process/mapping/control_property.h"
#include "services/process/mapping/mapper_util.h"
#include "services/process/pointer/control_box_utils.h"
#include "services/process/pointer/pointer_strategies.h"
#include "services/process/process_validate_service.h"
#include "storages/access_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"
#include "storages/routine_boxes.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace tarvik {

ValueMap ValueMapper::mapping(const ControlContext &context, const ValueMap &rawDataDetail) const
{
    const Value v = context.getValue();
    // A null value adds no entry at all, so a reader of the result can tell it from an empty text.
    if (v.isNull())
        return rawDataDetail;
    ValueMap r = rawDataDetail;
    r.insert(MapKey(context.getKey()), valueText(v));
    return r;
}

// This type has its own line in the factory table, yet the result is the same as for an unknown
// code: no entry is added.
ValueMap StepRangeMapper::mapping(const ControlContext &, const ValueMap &rawDataDetail) const
{
    return rawDataDetail;
}

ValueMap BudgetCodeMapper::mapping(const ControlContext &, const ValueMap &rawDataDetail) const
{
    return rawDataDetail;
}

ValueMap NotSupportMapper::mapping(const ControlContext &, const ValueMap &rawDataDetail) const
{
    return rawDataDetail;
}

ValueMap DetailEquipmentMapper::mapping(const ControlContext &context,
                                        const ValueMap &rawDataDetail) const
{
    ValueMap r = rawDataDetail;
    // The entry is an empty text whatever the value is, so the element's key is present in the
    // result.
    r.insert(MapKey(context.getKey()), QString());
    return r;
}

} // namespace tarvik

// ---- the mappers of the remaining element types ----

namespace tarvik {

namespace {

const QString kSeparator = QStringLiteral(", ");

void put(ValueMap &r, const QString &key, Value v)
{
    r.insert(MapKey(key), std::move(v));
}

// The box key of a stored id; an id of another kind is a value the mapper cannot read.
MapKey boxKey(const Value &id)
{
    if (id.isInt())
        return MapKey(id.toInt());
    if (id.isText())
        return MapKey(id.toText());
    throw MappingError(std::string("record id of kind ") + id.typeName());
}

// An empty result means that no record has this id, so callers must test it before use. An id that
// is neither an integer nor a text throws in boxKey before the box is asked.
template<class Box>
auto lookup(const Value &id)
{
    return Box::instance().get(boxKey(id));
}

// The id of an item of a choice: a bare id or a record with "id"; none for anything else.
std::optional<Value> itemId(const Value &item)
{
    if (item.isInt() || item.isText())
        return item;
    // A record with a null id counts as having none. Any other id is passed on unchecked, so one
    // of the wrong kind still throws later in boxKey.
    if (item.isMap() && !item["id"].isNull())
        return item["id"];
    return std::nullopt;
}

// An unknown id gives an empty label rather than nothing, so it keeps its place in the caller's
// joined text. labelsOf, in contrast, leaves such an id out.
QString providerLabel(const Value &id)
{
    const std::optional<Provider> p = lookup<ProviderBox>(id);
    return p ? p->libelle : QString();
}

QString serviceLabel(const Value &id)
{
    const std::optional<Service> s = lookup<ServiceBox>(id);
    return s ? s->libelle : QString();
}

// Takes a bare id, a list of ids, or a map holding either under "companyId". Anything that is not
// an integer is dropped without an error: {"companyId": [3, "x", 5]} gives [3, 5], and a text
// alone gives an empty list.
ValueList companyIds(const Value &value)
{
    const Value source = value.isMap() && value.contains("companyId") ? value["companyId"] : value;
    ValueList out;
    if (source.isList()) {
        for (const Value &v : source.toList()) {
            if (v.isInt())
                out.append(v);
        }
    } else if (source.isInt()) {
        out.append(source);
    }
    return out;
}

// Unlike companyIds, this expects records with an "id", not bare integers: {"serviceId": [{"id":
// 7}, 9]} gives [7]. A map without "serviceId" is itself taken as the record.
ValueList serviceIds(const Value &value)
{
    const Value source = value.isMap() && value.contains("serviceId") ? value["serviceId"] : value;
    ValueList out;
    if (source.isList()) {
        for (const Value &v : source.toList()) {
            if (v.isMap() && v["id"].isInt())
                out.append(v["id"]);
        }
    } else if (source.isMap() && source.contains("id")) {
        // A single record with a bad id is an error, while the same record inside a list is
        // skipped above.
        if (!source["id"].isInt())
            throw MappingError("department id is not an integer");
        out.append(source["id"]);
    }
    return out;
}

// The labels of the stored providers or departments an item list names, missing ones left out.
QStringList labelsOf(const ValueList &items, bool providers)
{
    QStringList out;
    for (const Value &item : items) {
        const std::optional<Value> id = itemId(item);
        if (!id)
            continue;
        if (providers) {
            if (const std::optional<Provider> p = lookup<ProviderBox>(*id))
                out.append(p->libelle);
        } else if (const std::optional<Service> s = lookup<ServiceBox>(*id)) {
            out.append(s->libelle);
        }
    }
    return out;
}

ValueMap companyAndService(const ControlContext &context, const ValueMap &rawDataDetail,
                           const char *companyKey, const char *serviceKey)
{
    // Each nested context reads one entry of the element's map value, and getArrayValue makes a
    // missing entry an empty list and a single record a list of one. Providers come before
    // departments in the joined text, and with no names found the entry is still written, as an
    // empty text.
    const QStringList names
            = labelsOf(context.toNested(QString::fromLatin1(companyKey)).getArrayValue(), true)
            + labelsOf(context.toNested(QString::fromLatin1(serviceKey)).getArrayValue(), false);
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), names.join(kSeparator));
    return r;
}

QString text(const Value &v, const char *what)
{
    if (!v.isText())
        throw MappingError(std::string(what) + " is not a text");
    return v.toText();
}

QString reformat(const QString &value, const char *input, const char *output)
{
    // Callers handle one error type only, so a parse failure is turned into MappingError with the
    // expected pattern in its message.
    try {
        return parseDateByIOPattern(value, QString::fromLatin1(input), QString::fromLatin1(output));
    } catch (const DateParseError &) {
        throw MappingError(std::string("text does not match ") + input);
    }
}

// The valid record of the context's step and the name of the user who validated it.
ValueMap validatedBy(const ControlContext &context, const ValueMap &rawDataDetail)
{
    const QList<ProcessDetail> valid
            = ProcessValidateService::onStep(context.process(), context.step());
    // Only the first record counts. The empty test must stay in front, because first() needs a
    // list with at least one item.
    if (valid.isEmpty() || !valid.first().utilisateur)
        return rawDataDetail;
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), userFullName(*valid.first().utilisateur));
    return r;
}

} // namespace

ValueMap EquipmentMapper::mapping(const ControlContext &context,
                                  const ValueMap &rawDataDetail) const
{
    const Value v = context.getValue();
    if (v.isNull())
        return rawDataDetail;
    // The value is taken as one id, so a list or a map throws in boxKey. An unknown id leaves the
    // details unchanged.
    const std::optional<Equipment> e = lookup<EquipmentBox>(v);
    if (!e)
        return rawDataDetail;
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), e->name);
    return r;
}

ValueMap StatusMapper::mapping(const ControlContext &context, const ValueMap &rawDataDetail) const
{
    const Value v = context.getValue();
    if (v.isNull())
        return rawDataDetail;
    const std::optional<Status> s = lookup<StatusBox>(v);
    if (!s)
        return rawDataDetail;
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), s->libelle);
    return r;
}

ValueMap UserMapper::mapping(const ControlContext &context, const ValueMap &rawDataDetail) const
{
    // The null test has to come before getArrayValue, which turns null into an empty list and
    // would lead to an empty entry being written.
    if (context.getValue().isNull())
        return rawDataDetail;
    QStringList names;
    for (const Value &id : context.getArrayValue()) {
        // Unknown users are left out of the names; if none is found, the entry is an empty text.
        if (const std::optional<User> u = lookup<UserBox>(id))
            names.append(userFullName(*u));
    }
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), names.join(kSeparator));
    return r;
}

ValueMap ArticleFamilyMapper::mapping(const ControlContext &context,
                                      const ValueMap &rawDataDetail) const
{
    if (context.getValue().isNull())
        return rawDataDetail;
    QStringList names;
    for (const Value &id : context.getArrayValue()) {
        // A family that exists without a name adds an empty item, while an unknown id adds none.
        if (const std::optional<ArticleFamily> f = lookup<ArticleFamilyBox>(id))
            names.append(f->name.value_or(QString()));
    }
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), names.join(kSeparator));
    return r;
}

ValueMap SupplierMapper::mapping(const ControlContext &context, const ValueMap &rawDataDetail) const
{
    if (context.getValue().isNull())
        return rawDataDetail;
    QStringList names;
    for (const Value &id : context.getArrayValue()) {
        const std::optional<Supplier> s = lookup<SupplierBox>(id);
        // An unknown supplier keeps its place as an empty item: for ids 1, 2 and 3 with 2 unknown,
        // the text is "A, , C" when the others are labelled A and C.
        names.append(s ? s->libelle : QString());
    }
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), names.join(kSeparator));
    return r;
}

ValueMap WorkflowNumberMapper::mapping(const ControlContext &context,
                                       const ValueMap &rawDataDetail) const
{
    // The element's value only decides whether an entry is written; the number shown is the id of
    // the process.
    if (context.getValue().isNull())
        return rawDataDetail;
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), QString::number(context.process().id));
    return r;
}

// Stored choices are labels in some language, not option codes. They are matched to option
// positions, and the labels at those positions are then shown for each language. With fr ["Oui",
// "Non"] and en ["Yes", "No"], a stored "Yes" has position 0 and gives "Oui" for fr and "Yes" for
// en.
ValueMap ChoiceMapper::mapping(const ControlContext &context, const ValueMap &rawDataDetail) const
{
    if (context.getValue().isNull())
        return rawDataDetail;
    QStringList stored;
    for (const Value &e : context.getArrayValue())
        stored.append(text(e, "choice"));

    const ValueMap choices = ChoiceProperty().getLanguageChoices(context.control());
    // One table serves all languages, so a label is found whichever language it was stored in. If
    // a label stands at different positions, the last one inserted wins.
    QHash<QString, qsizetype> position;
    for (const QString &code : choiceLanguages()) {
        const Value &labels = choices.value(MapKey(code));
        // This check also covers the second loop over the languages, which calls toList without
        // testing the kind again.
        if (!labels.isList())
            throw MappingError("option labels are not a list");
        const ValueList &list = labels.toList();
        for (qsizetype k = 0; k < list.size(); ++k)
            position.insert(list[k].textForm(), k);
    }
    QSet<qsizetype> chosen;
    for (const QString &label : stored) {
        // A stored label that matches no option is missing from the language entries but stays in
        // the plain entry, which joins the stored texts as they are.
        if (const auto it = position.constFind(label); it != position.cend())
            chosen.insert(*it);
    }

    ValueMap byLanguage;
    for (const QString &code : choiceLanguages()) {
        const ValueList &list = choices.value(MapKey(code)).toList();
        QStringList shown;
        for (qsizetype k = 0; k < list.size(); ++k) {
            const QString label = list[k].textForm();
            // The result follows the order of the options, not that of the stored choices, and a
            // label that occurs at two chosen positions is shown once.
            if (chosen.contains(k) && !shown.contains(label))
                shown.append(label);
        }
        byLanguage.insert(MapKey(code), shown.join(kSeparator));
    }
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), stored.join(kSeparator));
    put(r, MapperUtil::withLangueSuffix(context.getKey()), Value(std::move(byLanguage)));
    return r;
}

ValueMap CompanyMapper::mapping(const ControlContext &context, const ValueMap &rawDataDetail) const
{
    const Value v = context.getValue();
    if (v.isNull())
        return rawDataDetail;
    const std::optional<MetricConfig> &config = context.control().config;
    ValueMap r = rawDataDetail;
    QStringList names;
    // The two settings are independent and an absent one counts as off. With both on, element 12
    // with {"companyId": 3, "serviceId": {"id": 7}} gets the provider's and then the department's
    // label under its own key, [3] under "company_12" and [7] under "service_12". With both off,
    // only an empty text is written.
    if (config && config->entreprises.value_or(false)) {
        const ValueList ids = companyIds(v);
        for (const Value &id : ids)
            names.append(providerLabel(id));
        // The id list keeps ids that have no stored record, so it can hold ids whose label is
        // empty.
        put(r, MapperUtil::withCompanyPrefix(context.getKey()), ids);
    }
    if (config && config->services.value_or(false)) {
        const ValueList ids = serviceIds(v);
        for (const Value &id : ids)
            names.append(serviceLabel(id));
        put(r, MapperUtil::withServicePrefix(context.getKey()), ids);
    }
    put(r, context.getKey(), names.join(kSeparator));
    return r;
}

ValueMap CompanyAndUserMapper::mapping(const ControlContext &context,
                                       const ValueMap &rawDataDetail) const
{
    return companyAndService(context, rawDataDetail, "companyId", "serviceId");
}

ValueMap CompanyOrServiceMapper::mapping(const ControlContext &context,
                                         const ValueMap &rawDataDetail) const
{
    return companyAndService(context, rawDataDetail, "entreprises", "serviceModeles");
}

ValueMap HabilitationMapper::mapping(const ControlContext &context,
                                     const ValueMap &rawDataDetail) const
{
    const Value v = context.getValue();
    if (v.isNull())
        return rawDataDetail;
    if (!v.isMap())
        throw MappingError("qualification value is not a map");
    const Value &list = v["habilitation"];
    // A value without a list here counts as nothing to show, whereas an item of the list that is
    // not a map is an error.
    if (!list.isList())
        return rawDataDetail;
    QStringList names;
    for (const Value &h : list.toList()) {
        if (!h.isMap())
            throw MappingError("qualification is not a map");
        // The label is read from the value itself, with no record looked up, and an item without
        // one is skipped.
        const Value &label = h["habilitationModeleLibelle"];
        if (!label.isNull())
            names.append(label.textForm());
    }
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), names.join(kSeparator));
    return r;
}

ValueMap RangeMapper::mapping(const ControlContext &context, const ValueMap &rawDataDetail) const
{
    const Value v = context.getValue();
    if (v.isNull())
        return rawDataDetail;
    if (!v.isMap())
        throw MappingError("routine value is not a map");
    const std::optional<MetricConfig> &config = context.control().config;
    // The rows are stored per routine model; -1 is used for the path when the settings name no
    // model.
    const qint64 model = config && config->gammeModeleId ? *config->gammeModeleId : -1;
    const Value rows = DataUtils::getWithDefault(v.toMap(), {pathKey(model), "manoeuvres"},
                                                 Value(ValueList()));
    if (!rows.isList())
        throw MappingError("routine rows are not a list");
    ValueList ids;
    for (const Value &row : rows.toList()) {
        if (!row.isMap())
            throw MappingError("routine row is not a map");
        const Value &id = row["gammeId"];
        // A row without an id is skipped, but an id of another kind than integer stops the
        // mapping.
        if (id.isNull())
            continue;
        if (!id.isInt())
            throw MappingError("routine id is not an integer");
        // Several rows can name the same routine. Its id is kept once, at its first place: 8, 3, 8
        // gives [8, 3], so each name is shown once.
        if (!ids.contains(id))
            ids.append(id);
    }
    QStringList names;
    for (const Value &id : ids) {
        if (const std::optional<GammeModele> g = lookup<GammeModeleBox>(id))
            names.append(g->name);
    }
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), names.join(kSeparator));
    return r;
}

ValueMap DateMapper::mapping(const ControlContext &context, const ValueMap &rawDataDetail) const
{
    const Value v = context.process().rawData.value(MapKey(context.getKey()));
    if (v.isNull())
        return rawDataDetail;
    const QString date = text(v, "date");
    ValueMap r = rawDataDetail;
    // Input and output patterns are the same here, so this step mainly checks the text: one that
    // does not parse throws MappingError and no map is returned.
    put(r, context.getKey(), reformat(date, "dd/MM/yy", "dd/MM/yy"));
    // The six zeros stand for midnight and give a day the same 14 digits as a full date and time.
    put(r, MapperUtil::withDateSuffix(context.getKey()),
        ValueList{reformat(date, "dd/MM/yy", "yyyyMMdd") + QLatin1String("000000")});
    return r;
}

ValueMap TimeMapper::mapping(const ControlContext &context, const ValueMap &rawDataDetail) const
{
    const Value v = context.process().rawData.value(MapKey(context.getKey()));
    if (v.isNull())
        return rawDataDetail;
    const QString time = text(v, "time");
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), reformat(time, "HH:mm", "HH:mm"));
    // The input has no seconds, so they come out as 00: "08:30" gives "083000". The value is put
    // in a list, as in the other compact date and time entries.
    put(r, MapperUtil::withTimeSuffix(context.getKey()),
        ValueList{reformat(time, "HH:mm", "HHmmss")});
    return r;
}

ValueMap ProvisionMapper::mapping(const ControlContext &context,
                                  const ValueMap &rawDataDetail) const
{
    const Value v = context.getValue();
    if (!v.isMap())
        throw MappingError("provision value is not a map");
    const Value &at = v["at"];
    if (at.isNull())
        return rawDataDetail;
    const std::optional<QDateTime> parsed = parseDate(text(at, "provision date"));
    if (!parsed)
        throw MappingError("provision date is not a date-time");
    QString iso = parsed->toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    // Only a UTC time gets a zone mark: 6 May 2024, 07:08:09 UTC gives "2024-05-06T07:08:09.000Z".
    // The compact entry below takes the same fields and gives "20240506070809", with no mark.
    if (parsed->timeSpec() == Qt::UTC)
        iso += QLatin1Char('Z');
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), iso);
    put(r, MapperUtil::withDateTimeSuffix(context.getKey()),
        ValueList{MapperUtil::toDateTimeFormat(*parsed)});
    return r;
}

ValueMap WorkflowCreatedMapper::mapping(const ControlContext &context,
                                        const ValueMap &rawDataDetail) const
{
    // The source is the start date of the process, not the element's value, so the entries are
    // written even when the element has no value.
    const std::optional<QString> &start = context.process().startDate;
    if (!start)
        return rawDataDetail;
    ValueMap r = rawDataDetail;
    put(r, context.getKey(), reformat(*start, "dd/MM/yy", "yy-MM-dd HH:mm:ss"));
    put(r, MapperUtil::withDateTimeSuffix(context.getKey()),
        ValueList{reformat(*start, "dd/MM/yy", "yyyyMMddHHmmss")});
    return r;
}

ValueMap ValidateByMapper::mapping(const ControlContext &context,
                                   const ValueMap &rawDataDetail) const
{
    // The result depends on the context's step and not on the element's own value.
    return validatedBy(context, rawDataDetail);
}

ValueMap ValidateAtMapper::mapping(const ControlContext &context,
                                   const ValueMap &rawDataDetail) const
{
    return validatedBy(context, rawDataDetail);
}

ValueMap CloneMapper::mapping(const ControlContext &context, const ValueMap &rawDataDetail) const
{
    const Value v = GetterStrategyFactory::create(context.process(), context.control())->getValue();
    const std::optional<Metric> target
            = PointerUtils::getTemplate(context.process(), context.control());
    // The target must be tested before it is dereferenced below; a pointer that reaches no element
    // or no value adds nothing.
    if (!target || v.isNull())
        return rawDataDetail;
    // The target only selects the mapper. The static context keeps the pointer as its element, so
    // the entry goes under the pointer's id: if pointer 40 reaches the number 7 of element 12,
    // ValueMapper writes the text of 7 under 40.
    return ControlMapperFactory::create(*target)->mapping(context.toStatic(v), rawDataDetail);
}

} // namespace tarvik
