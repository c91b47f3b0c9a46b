// The seventeen reading types: names, editor fields, form sections and the reading data the
// definition form sends.

#include "models/activity/releve_type.h"

#include "core/json.h"
#include "models/process/option.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// One expected table row. The name is a UTF-8 byte string because several carry accents, so the
// test converts it with QString::fromUtf8 before comparing. Both fields and keys are compared as
// whole lists, which makes their order part of the expectation.
struct TypeRow
{
    qint64 type;
    const char *name;
    QStringList fields;
    ReleveSection section;
    QStringList keys;
};

const QStringList kChoiceFields{"ChoiceSelection", "TagNFC",      "CodeBarres", "ShowOptions",
                                "CibleSelection",  "Obligatoire", "Alerte",     "SuiviGPS"};
// Shared by types whose editor fields differ. Type 2, for instance, has no SuiviGPS field in its
// row, yet its data still carries the suiviGPS key.
const QStringList kPlainKeys{"type", "tagNFC", "codeBarres", "obligatoire", "suiviGPS"};
// Used by types 1 and 12. Type 12 offers neither Precision nor Alerte among its fields, but both
// keys are still expected in its data.
const QStringList kBoundedKeys{"type",    "precision",  "borneInferieure", "borneSuperieure",
                               "tagNFC",  "codeBarres", "obligatoire",     "alerte",
                               "suiviGPS"};
// Types 3 and 4 share this order. It interleaves the choice keys with the common ones, so it can't
// be built by appending to kPlainKeys.
const QStringList kChoiceKeys{"type",    "tagNFC",      "codeBarres",    "obligatoire", "alerte",
                              "choices", "showOptions", "optionReleves", "suiviGPS"};
const QStringList kFourFields{"TagNFC", "CodeBarres", "Obligatoire", "SuiviGPS"};

const QList<TypeRow> &typeRows()
{
    // Built on the first call and kept for the whole run, so the returned reference and the rows
    // reached through it stay valid.
    static const QList<TypeRow> rows{
            {1,
             "Valeur",
             {"Precision", "BorneInferieure", "BorneSuperieure", "TagNFC", "CodeBarres",
              "Obligatoire", "Alerte", "SuiviGPS"},
             ReleveSection::Value,
             kBoundedKeys},
            {2, "Texte", {"TagNFC", "CodeBarres", "Obligatoire"}, ReleveSection::None, kPlainKeys},
            {3, "Choix simple", kChoiceFields, ReleveSection::Choice, kChoiceKeys},
            {4, "Choix multiple", kChoiceFields, ReleveSection::Choice, kChoiceKeys},
            {5, "Date", kFourFields, ReleveSection::None, kPlainKeys},
            {6, "Heure", kFourFields, ReleveSection::None, kPlainKeys},
            {7,
             "Liste Excel",
             {"Excels", "TagNFC", "CodeBarres", "Obligatoire", "SuiviGPS"},
             ReleveSection::Excel,
             kPlainKeys},
            {8, "Relevé GPS", kFourFields, ReleveSection::None, kPlainKeys},
            {9,
             "Contrôle NFC",
             {"MandatoryTagNFC", "MandatoryCodeBarres", "Obligatoire", "SuiviGPS"},
             ReleveSection::NfcCheck,
             kPlainKeys},
            {10,
             "Contrôle Code-barres",
             {"ReferenceCodeBarres", "Obligatoire", "SuiviGPS"},
             ReleveSection::BarcodeCheck,
             {"type", "codeBarres", "obligatoire", "suiviGPS"}},
            {11, "Signature", kFourFields, ReleveSection::None, kPlainKeys},
            {12,
             "Compteur",
             {"BorneInferieure", "BorneSuperieure", "TagNFC", "CodeBarres", "Obligatoire",
              "SuiviGPS"},
             ReleveSection::Counter,
             kBoundedKeys},
            {13,
             "Audio",
             {"TagNFC", "CodeBarres", "Obligatoire", "Alerte", "SuiviGPS"},
             ReleveSection::None,
             {"type", "tagNFC", "codeBarres", "obligatoire", "alerte", "suiviGPS"}},
            {14, "Photo", kFourFields, ReleveSection::None, kPlainKeys},
            {15, "Libellé", {"LabelText"}, ReleveSection::Label, {"type", "labelText"}},
            {16,
             "Compteur horaire",
             {"NombreDHeures", "Obligatoire"},
             ReleveSection::HourCounter,
             {"type", "nombreDHeures"}},
            {17,
             "Compteur périodique",
             {"CounterText", "CounterStart", "CounterNumOfMonths"},
             ReleveSection::PeriodicCounter,
             {"type", "counterText", "counterStart", "counterNumOfMonths"}},
    };
    return rows;
}

// Turns a JSON object literal into the form map that prepareReleveData takes. Numbers, booleans
// and texts arrive with the kinds the parser gives them, which the null, text and number
// expectations below depend on.
ValueMap formOf(const char *json)
{
    return parseJson(QByteArray(json)).toMap();
}

} // namespace

TEST(ReleveTypeTest, EveryTypeHasItsNameFieldsSectionAndKeys)
{
    // The loop walks the expected rows only, so a type added to the real table without a row here
    // would slip through if the sizes weren't compared first.
    ASSERT_EQ(releveTypes().size(), typeRows().size());
    for (const TypeRow &row : typeRows()) {
        SCOPED_TRACE(row.type);
        const std::optional<ReleveType> t = releveTypeOf(row.type);
        // A missing type must end the test here, since the next line dereferences the optional.
        ASSERT_TRUE(t);
        EXPECT_EQ(*t, (ReleveType{row.type, QString::fromUtf8(row.name), row.fields}));
        EXPECT_EQ(releveTypeName(row.type), QString::fromUtf8(row.name));
        EXPECT_EQ(releveSection(row.type), row.section);
        EXPECT_EQ(releveDataKeys(row.type), row.keys);
        // Every key is written, in order, even from an empty form.
        QStringList written;
        // Preparing from an empty form shows that a key's presence depends on the type alone. The
        // key list declared by releveDataKeys and the keys really written are checked against the
        // same row, so the two can't drift apart.
        for (const MapKey &key : prepareReleveData(row.type, {}).keys())
            written.append(key.toString());
        EXPECT_EQ(written, row.keys);
    }
}

TEST(ReleveTypeTest, SurveyTypesListTheTableInOrder)
{
    const QList<SurveyType> types = getSurveyTypes();
    // Guards the positional checks below: index 0 must hold type 1 and index 16 type 17, with no
    // gaps.
    ASSERT_EQ(types.size(), 17);
    for (qsizetype i = 0; i < types.size(); ++i) {
        EXPECT_EQ(types.at(i).type, i + 1);
        EXPECT_EQ(types.at(i).name, releveTypeName(i + 1));
    }
}

TEST(ReleveTypeTest, NumberOutsideTheTableHasNothing)
{
    // 0 and 18 sit just outside the range 1 to 17, and -1 covers a negative number.
    for (qint64 type : {qint64(0), qint64(18), qint64(-1)}) {
        EXPECT_FALSE(releveTypeOf(type));
        EXPECT_EQ(releveTypeName(type), QString());
        EXPECT_EQ(releveSection(type), ReleveSection::None);
        // The form does hold a tag, yet the result is empty: for an unknown type not even the
        // "type" key is written.
        EXPECT_TRUE(prepareReleveData(type, formOf(R"({"tagNFC": "A1"})")).isEmpty());
    }
}

TEST(ReleveTypeTest, ValuesComeFromTheFormUnderTheSameKey)
{
    // The form leaves out borneSuperieure and adds labelText, which isn't a key of type 1. The
    // first must come out as null and the second must be dropped.
    const ValueMap data = prepareReleveData(
            1, formOf(R"({"precision": "2", "borneInferieure": 1.5, "tagNFC": "NFC-7",
                         "codeBarres": "3760", "obligatoire": true, "alerte": true,
                         "suiviGPS": true, "labelText": "ignored"})"));
    // Comparing the serialised text checks key order and value kinds together: precision stays the
    // text "2" while borneInferieure stays the number 1.5. The three flags are expected as null
    // although the form holds true under those names.
    EXPECT_EQ(QString::fromUtf8(toJson(Value(data))),
              QStringLiteral(R"({"type":1,"precision":"2","borneInferieure":1.5,)"
                             R"("borneSuperieure":null,"tagNFC":"NFC-7","codeBarres":"3760",)"
                             R"("obligatoire":null,"alerte":null,"suiviGPS":null})"));
}

TEST(ReleveTypeTest, CounterSendsPrecisionZeroWhateverTheFormHeld)
{
    // The form's text "3" is replaced by the integer 0, so both the value and its kind change.
    const ValueMap data = prepareReleveData(12, formOf(R"({"precision": "3"})"));
    EXPECT_EQ(data.value("precision"), Value(qint64(0)));
    EXPECT_EQ(data.value("type"), Value(qint64(12)));
}

TEST(ReleveTypeTest, PlainTypeKeepsTheStoredTagAndBarCode)
{
    const ValueMap data
            = prepareReleveData(14, formOf(R"({"tagNFC": "NFC-1", "codeBarres": "9900"})"));
    EXPECT_EQ(data.value("tagNFC"), Value("NFC-1"));
    EXPECT_EQ(data.value("codeBarres"), Value("9900"));
}

TEST(ReleveTypeTest, ChoicesAndFollowUpsTravelAsJsonText)
{
    // One choice is an Option record and the other a plain map with its keys in reverse order.
    // Both must come out in the same shape, with choix, choi and nc in that order.
    ValueMap form;
    form.insert("choices",
                Value(ValueList{Value::fromRecord(Option{1, QStringLiteral("Bon"), false}),
                                Value(formOf(R"({"nc": true, "choi": "Fuite", "choix": 2})"))}));
    form.insert("optionReleves", Value(ValueList{Value(qint64(41)), Value("42")}));
    form.insert("showOptions", Value(true));
    const ValueMap data = prepareReleveData(3, form);
    EXPECT_EQ(
            data.value("choices"),
            Value(R"([{"choix":1,"choi":"Bon","nc":false},{"choix":2,"choi":"Fuite","nc":true}])"));
    // Elements keep their kind inside the text: 41 stays a number and "42" stays quoted.
    EXPECT_EQ(data.value("optionReleves"), Value(R"([41,"42"])"));
    // Only the two lists become JSON text; this flag travels as a boolean.
    EXPECT_EQ(data.value("showOptions"), Value(true));

    const ValueMap none = prepareReleveData(4, {});
    // An absent list is sent as the four-letter text "null", not as a null value, so isNull()
    // would be false here.
    EXPECT_EQ(none.value("choices"), Value("null"));
    EXPECT_EQ(none.value("optionReleves"), Value("null"));
}

TEST(ReleveTypeTest, PeriodOfACounterBelowZeroIsSentAsZero)
{
    struct Case
    {
        Value given;
        Value sent;
    };
    // Only negative numbers are raised to zero, and the result is an integer even for -0.5. The
    // text "-3" passes through unchanged because it isn't a number value, and null stays null.
    const Case cases[] = {
            {Value(qint64(-2)), Value(qint64(0))},
            {Value(-0.5), Value(qint64(0))},
            {Value(qint64(6)), Value(qint64(6))},
            {Value("-3"), Value("-3")},
            {Value(), Value()},
    };
    for (const Case &c : cases) {
        ValueMap form;
        form.insert("counterNumOfMonths", c.given);
        EXPECT_EQ(prepareReleveData(17, form).value("counterNumOfMonths"), c.sent)
                << c.given.textForm().toStdString();
    }
}
