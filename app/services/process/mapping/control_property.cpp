/*
 * Reads option labels and record keys from an element's optional settings, giving empty results
 * where a setting is absent. The other DetailProperty methods build on getRecords, so they need no
 * test of the settings themselves.
 */
#include "services/process/mapping/control_property.h"

#include "core/utils/utilities.h"

namespace tarvik {

const QStringList &choiceLanguages()
{
    static const QStringList codes{QStringLiteral("fr"), QStringLiteral("en"),
                                   QStringLiteral("ar"), QStringLiteral("es"),
                                   QStringLiteral("de"), QStringLiteral("vi")};
    return codes;
}

ValueMap ChoiceProperty::getLanguageChoices(const Metric &control) const
{
    const ValueMap byLanguage = control.config && control.config->optionsByLanguage
            ? *control.config->optionsByLanguage
            : ValueMap();
    // With "firstLanguage" set to "en", a language without its own list gets the English one. If
    // the default list is missing too, it gets an empty list, so no language is null in the
    // result.
    const Value &first = byLanguage.value("firstLanguage");
    const MapKey defaultKey = first.isNull() ? MapKey("fr") : MapKey(first.textForm());
    const Value *defaults = byLanguage.find(defaultKey);
    const Value fallback = defaults && !defaults->isNull() ? *defaults : Value(ValueList());

    ValueMap out;
    for (const QString &code : choiceLanguages()) {
        const Value *own = byLanguage.find(MapKey(code));
        out.insert(MapKey(code), own && !own->isNull() ? *own : fallback);
    }
    return out;
}

QStringList DetailProperty::getRecords(const Metric &control) const
{
    if (!control.config || !control.config->parametresCible)
        return {};
    return *control.config->parametresCible;
}

std::optional<QString> DetailProperty::getFirstRecord(const Metric &control) const
{
    const QStringList records = getRecords(control);
    if (records.isEmpty())
        return std::nullopt;
    return records.first();
}

QList<qint64> DetailProperty::getSurveys(const Metric &control) const
{
    QList<qint64> out;
    for (const QString &record : getRecords(control)) {
        if (!isNumeric(record))
            continue;
        bool ok = false;
        const qint64 n = record.trimmed().toLongLong(&ok);
        // Spaces around a number are dropped, so " 12 " gives 12; a number too large for 64 bits
        // gives 0.
        out.append(ok ? n : 0);
    }
    return out;
}

bool DetailProperty::isSurvey(const Metric &control) const
{
    const QStringList records = getRecords(control);
    // A single record counts only if it is "releves"; two or more count whatever they are, and
    // none gives false.
    if (records.size() < 2)
        return !records.isEmpty() && records.first() == u"releves";
    return true;
}

} // namespace tarvik
