/*
 * Holds the fixed table of reading types and turns the definition form's values into the reading
 * data of one type. Lookups by number go through one map that is built on first use and then
 * shared. prepareReleveData asks releveDataKeys which keys a type has and fills each of them by
 * its own rule. The table, the section switch and the key switch are separate and tied together by
 * the type number alone, so a new type has to be added to all three.
 */
#include "models/activity/releve_type.h"

#include "core/json.h"
#include "models/process/option.h"

namespace tarvik {

namespace {

// Shared by the two choice types, 3 and 4. Being a static inside a function, the list is built
// when the table first asks for it, whatever the start-up order of other globals.
const QStringList &choiceFields()
{
    static const QStringList fields{"ChoiceSelection", "TagNFC",      "CodeBarres", "ShowOptions",
                                    "CibleSelection",  "Obligatoire", "Alerte",     "SuiviGPS"};
    return fields;
}

// The keys of the types that show only their name and their type.
const QStringList &plainKeys()
{
    static const QStringList keys{"type", "tagNFC", "codeBarres", "obligatoire", "suiviGPS"};
    return keys;
}

const QStringList &boundedKeys()
{
    static const QStringList keys{"type",    "precision",  "borneInferieure", "borneSuperieure",
                                  "tagNFC",  "codeBarres", "obligatoire",     "alerte",
                                  "suiviGPS"};
    return keys;
}

// Accepts Option records and option maps, and sends maps through Option so that both end up in the
// same shape. Entries of another kind, or records of another type, are dropped. Without a list the
// result is the text "null", while an empty list gives an empty JSON array.
QString choicesText(const Value &choices)
{
    if (!choices.isList())
        return QStringLiteral("null");
    ValueList items;
    for (const Value &item : choices.toList()) {
        if (item.isRecord()) {
            if (const Option *option = item.toRecord().get<Option>())
                items.append(option->toJson());
        } else if (item.isMap()) {
            items.append(Option::fromJson(item.toMap()).toJson());
        }
    }
    return QString::fromUtf8(toJson(Value(items)));
}

// Unlike choicesText, this writes the list's entries as they are, without converting or dropping
// them.
QString listText(const Value &list)
{
    return list.isList() ? QString::fromUtf8(toJson(list)) : QStringLiteral("null");
}

} // namespace

const QMap<qint64, ReleveType> &releveTypes()
{
    // Built once, on the first call, and thread-safe as a local static. References to it stay
    // valid while the program runs.
    static const QMap<qint64, ReleveType> table = [] {
        const QList<ReleveType> types{
                {1,
                 QStringLiteral("Valeur"),
                 {"Precision", "BorneInferieure", "BorneSuperieure", "TagNFC", "CodeBarres",
                  "Obligatoire", "Alerte", "SuiviGPS"}},
                {2, QStringLiteral("Texte"), {"TagNFC", "CodeBarres", "Obligatoire"}},
                {3, QStringLiteral("Choix simple"), choiceFields()},
                {4, QStringLiteral("Choix multiple"), choiceFields()},
                {5, QStringLiteral("Date"), {"TagNFC", "CodeBarres", "Obligatoire", "SuiviGPS"}},
                {6, QStringLiteral("Heure"), {"TagNFC", "CodeBarres", "Obligatoire", "SuiviGPS"}},
                {7,
                 QStringLiteral("Liste Excel"),
                 {"Excels", "TagNFC", "CodeBarres", "Obligatoire", "SuiviGPS"}},
                {8,
                 QStringLiteral("Relevé GPS"),
                 {"TagNFC", "CodeBarres", "Obligatoire", "SuiviGPS"}},
                {9,
                 QStringLiteral("Contrôle NFC"),
                 {"MandatoryTagNFC", "MandatoryCodeBarres", "Obligatoire", "SuiviGPS"}},
                {10,
                 QStringLiteral("Contrôle Code-barres"),
                 {"ReferenceCodeBarres", "Obligatoire", "SuiviGPS"}},
                {11,
                 QStringLiteral("Signature"),
                 {"TagNFC", "CodeBarres", "Obligatoire", "SuiviGPS"}},
                {12,
                 QStringLiteral("Compteur"),
                 {"BorneInferieure", "BorneSuperieure", "TagNFC", "CodeBarres", "Obligatoire",
                  "SuiviGPS"}},
                {13,
                 QStringLiteral("Audio"),
                 {"TagNFC", "CodeBarres", "Obligatoire", "Alerte", "SuiviGPS"}},
                {14, QStringLiteral("Photo"), {"TagNFC", "CodeBarres", "Obligatoire", "SuiviGPS"}},
                {15, QStringLiteral("Libellé"), {"LabelText"}},
                {16, QStringLiteral("Compteur horaire"), {"NombreDHeures", "Obligatoire"}},
                {17,
                 QStringLiteral("Compteur périodique"),
                 {"CounterText", "CounterStart", "CounterNumOfMonths"}},
        };
        QMap<qint64, ReleveType> map;
        // The map sorts by number, so the order of the list above does not matter. Two entries
        // with the same number would leave just the later one.
        for (const ReleveType &t : types)
            map.insert(t.type, t);
        return map;
    }();
    return table;
}

std::optional<ReleveType> releveTypeOf(qint64 type)
{
    const auto found = releveTypes().constFind(type);
    if (found == releveTypes().cend())
        return std::nullopt;
    return *found;
}

// Returns a copy of the name, so the caller does not depend on the table.
QString releveTypeName(qint64 type)
{
    const auto found = releveTypes().constFind(type);
    return found == releveTypes().cend() ? QString() : found->name;
}

QList<SurveyType> getSurveyTypes()
{
    QList<SurveyType> list;
    // Walking the map gives ascending numbers, so no sorting is needed.
    for (const ReleveType &t : releveTypes())
        list.append({t.type, t.name});
    return list;
}

ReleveSection releveSection(qint64 type)
{
    switch (type) {
    case 1:
        return ReleveSection::Value;
    case 3:
    case 4:
        return ReleveSection::Choice;
    case 7:
        return ReleveSection::Excel;
    case 9:
        return ReleveSection::NfcCheck;
    case 10:
        return ReleveSection::BarcodeCheck;
    case 12:
        return ReleveSection::Counter;
    case 15:
        return ReleveSection::Label;
    case 16:
        return ReleveSection::HourCounter;
    case 17:
        return ReleveSection::PeriodicCounter;
    // Types 2, 5, 6, 8, 11, 13 and 14 end here along with unknown numbers, so None does not tell
    // whether a type exists; releveTypeOf does.
    default:
        return ReleveSection::None;
    }
}

// These are keys of the data, not the editor's field names from the table, and they are not
// derived from them: changing one list does not change the other.
QStringList releveDataKeys(qint64 type)
{
    switch (type) {
    case 1:
    // The counter shares the keys of the plain value, including "precision", which
    // prepareReleveData sets to 0 for it.
    case 12:
        return boundedKeys();
    case 3:
    case 4:
        return {"type",    "tagNFC",      "codeBarres",    "obligatoire", "alerte",
                "choices", "showOptions", "optionReleves", "suiviGPS"};
    case 2:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 14:
        return plainKeys();
    case 10:
        return {"type", "codeBarres", "obligatoire", "suiviGPS"};
    case 13:
        return {"type", "tagNFC", "codeBarres", "obligatoire", "alerte", "suiviGPS"};
    case 15:
        return {"type", "labelText"};
    case 16:
        return {"type", "nombreDHeures"};
    case 17:
        return {"type", "counterText", "counterStart", "counterNumOfMonths"};
    default:
        return {};
    }
}

// The result has exactly the keys of the type: missing form values become null and other form
// entries are ignored. For type 12 and a form holding just "borneInferieure" 5, it has type 12,
// precision 0, borneInferieure 5 and null for the rest. An unknown type gives an empty map.
ValueMap prepareReleveData(qint64 type, const ValueMap &form)
{
    ValueMap data;
    for (const QString &key : releveDataKeys(type)) {
        Value value;
        if (key == u"type") {
            value = Value(type);
        } else if (key == u"precision" && type == 12) {
            value = Value(qint64(0));
        } else if (key == u"choices") {
            // A missing list is sent as the text "null" here and for "optionReleves", not as the
            // null value the other keys get.
            value = Value(choicesText(form.value(key)));
        } else if (key == u"optionReleves") {
            value = Value(listText(form.value(key)));
        } else if (key == u"obligatoire" || key == u"alerte" || key == u"suiviGPS") {
            // The form has no control for these.
            value = Value();
        } else {
            value = form.value(key);
            // A negative period becomes 0, so -3 gives 0 while 6 stays 6. Integers and decimals
            // are compared in their own type, and a value that is not a number passes unchanged.
            if (key == u"counterNumOfMonths" && value.isNumber()
                && (value.isInt() ? value.toInt() < 0 : value.toDouble() < 0))
                value = Value(qint64(0));
        }
        data.insert(key, std::move(value));
    }
    return data;
}

} // namespace tarvik
