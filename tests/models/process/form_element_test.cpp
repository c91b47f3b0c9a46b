/*
 * Checks how the form element models (options, table columns, element configuration and the
 * elements themselves) read server JSON, copy, compare and pass through the binary record store.
 * The types nest: a `Metric` holds a `MetricConfig`, which holds a list of `TableauConfig`
 * columns, each with a `TableauChamp`, so a wrong kind deep in the JSON surfaces as a
 * `JsonTypeError` from the outermost `fromJson`. Record tests use a codec from `formCodec()`, and
 * compare either a round trip or bytes built by hand with `RecordBytes`. Several tests look at
 * single fields after an equality check, because some fields are left out of `==` or are not
 * stored.
 */
#include "models/process/metric.h"
#include "models/process/metric_config.h"
#include "models/process/option.h"
#include "models/process/record_test_util.h"
#include "models/process/tableau_config.h"

#include "core/json_reader.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Registers the nested types along with the outer ones, since an element's record can contain a
// configuration, columns and their fields. Each call returns a new codec, so no registration is
// shared between tests.
TypeCodec formCodec()
{
    TypeCodec codec;
    codec.registerAdapter<OptionAdapter>();
    codec.registerAdapter<TableauConfigAdapter>();
    codec.registerAdapter<TableauChampAdapter>();
    codec.registerAdapter<TableauDataConfigAdapter>();
    codec.registerAdapter<MetricAdapter>();
    codec.registerAdapter<MetricConfigAdapter>();
    return codec;
}

} // namespace

// ---- Options ----

TEST(OptionTest, ChoicesSkipNullItemsAndItemsWithoutNumber)
{
    // Of the five items, three are dropped: the null, the one without `choix` and the one whose
    // `choix` is null. The remaining two keep their order, and a missing `nc` reads as false.
    const ValueMap survey = jsonObject(
            R"({"choices": [null, {"choi": "Non"}, {"choix": null, "choi": "x"},
                {"choix": 1, "choi": "Valider"}, {"choix": 2, "choi": "NOK", "nc": true}]})");
    const QList<Option> options = Option::fromChoices(survey.value("choices").toList());
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0], (Option{1, "Valider", false}));
    EXPECT_EQ(options[1], (Option{2, "NOK", true}));
}

TEST(OptionTest, WrongKindsFail)
{
    // Skipping covers items without a number, not wrong kinds: a `choix` given as text, a numeric
    // label and a textual `nc` all throw.
    for (const char *text : {R"({"choix": "1", "choi": "a"})", R"({"choix": 1, "choi": 2})",
                             R"({"choix": 1, "choi": "a", "nc": "yes"})"})
        EXPECT_THROW(Option::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(OptionTest, JsonFormReadsBackAsAChoice)
{
    const Option o{4, "Hors service", true};
    const ValueMap json = o.toJson();
    EXPECT_EQ(json.keys(), (QList<MapKey>{"choix", "choi", "nc"}));
    // Feeds the written map back through the list reader, so both directions have to agree on the
    // three key names.
    EXPECT_EQ(Option::fromChoices({Value(json)}), QList<Option>{o});
}

TEST(OptionTest, RecordBytesFollowTheFieldLayout)
{
    const TypeCodec codec = formCodec();
    const QByteArray expected = RecordBytes(23, 3)
                                        .index(0)
                                        .integer(1)
                                        .index(1)
                                        .text("Valider")
                                        .index(2)
                                        .boolean(false)
                                        .bytes();
    // Writer and reader are each compared with the same hand-built bytes. A round trip alone would
    // still pass if both made the same mistake in the layout.
    EXPECT_EQ(encode(codec, Value::fromRecord(Option{1, "Valider", false})).toHex(),
              expected.toHex());
    EXPECT_EQ(*decode(codec, expected).record<Option>(), (Option{1, "Valider", false}));
}

TEST(OptionTest, StoredOptionWithoutLabelFails)
{
    // The header announces two fields and two follow, so the record is complete as bytes. Decoding
    // fails because index 1, the label, never appears.
    const QByteArray bytes = RecordBytes(23, 2).index(0).integer(1).index(2).boolean(true).bytes();
    EXPECT_THROW(decode(formCodec(), bytes), StoreDecodeError);
}

// ---- Table columns ----

TEST(TableauConfigTest, ColumnWithOnlyWidthAndField)
{
    // The width arrives wrapped in an object and is flattened, so `{"id": 2}` becomes 2. The
    // column's missing id becomes 0, whereas the field's missing id becomes the text "null",
    // because field ids are kept as text.
    const TableauConfig c = TableauConfig::fromJson(jsonObject(
            R"({"taille": {"id": 2}, "champ": {"ui_control_code": "date_field", "value": "",
                "propertyValues": {}}})"));
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(c.nom, "");
    EXPECT_EQ(c.taille, 2);
    EXPECT_EQ(c.champ.id, "null");
    EXPECT_EQ(c.champ.uiControlCode, "date_field");
    EXPECT_FALSE(c.config.has_value());
}

TEST(TableauConfigTest, FieldIdBecomesText)
{
    const TableauChamp f = TableauChamp::fromJson(jsonObject(
            R"({"id": 12, "ui_control_code": "libelle", "value": "v", "propertyValues": {"a": 1}})"));
    EXPECT_EQ(f.id, "12");
    EXPECT_EQ(f.propertyValues.value("a"), Value(1));
}

TEST(TableauConfigTest, MalformedColumnsFail)
{
    // The cases are, in order: no `taille`, a width id as text, no `champ`, a column id as text, a
    // numeric control code, and an array as `propertyValues`. A column id may be missing, as the
    // test above shows, but when present it has to be a number.
    const char *cases[] = {
            R"({"champ": {"ui_control_code": "x", "value": "", "propertyValues": {}}})",
            R"({"taille": {"id": "2"}, "champ": {"ui_control_code": "x", "value": "",
                "propertyValues": {}}})",
            R"({"taille": {"id": 2}})",
            R"({"id": "1", "taille": {"id": 2}, "champ": {"ui_control_code": "x", "value": "",
                "propertyValues": {}}})",
            R"({"taille": {"id": 2}, "champ": {"ui_control_code": 3, "value": "",
                "propertyValues": {}}})",
            R"({"taille": {"id": 2}, "champ": {"ui_control_code": "x", "value": "",
                "propertyValues": []}})",
    };
    for (const char *text : cases)
        EXPECT_THROW(TableauConfig::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(TableauConfigTest, RecordRoundTrip)
{
    const TypeCodec codec = formCodec();
    TableauConfig c = TableauConfig::fromJson(jsonObject(
            R"({"id": 3, "nom": "Date", "taille": {"id": 1},
                "champ": {"id": 9, "ui_control_code": "date_field", "value": "x",
                          "propertyValues": {"labelText": "L"}},
                "config": {"language": {"en": "Date"}}})"));
    // The round trip runs twice, first with the optional configuration and then without it, so the
    // record has to tell a present one from an absent one.
    EXPECT_EQ(roundTrip(codec, c), c);
    c.config.reset();
    EXPECT_EQ(roundTrip(codec, c), c);
}

// ---- Element configuration ----

TEST(MetricConfigTest, EmptyObjectGivesTheReaderDefaults)
{
    // Most settings get a concrete value when their key is missing: lists and maps become empty
    // rather than absent, the three PDF ids become -1 and the text size is the string "14.0". The
    // last four checks name fields that stay absent, so their readers must handle having no value.
    const MetricConfig c = MetricConfig::fromJson({});
    EXPECT_EQ(c.options, QStringList());
    EXPECT_EQ(c.tableau, QList<TableauConfig>());
    EXPECT_EQ(c.metriqueSelection, QList<qint64>());
    EXPECT_EQ(c.etats, ValueList());
    EXPECT_EQ(c.filtreSelected, QList<qint64>());
    EXPECT_EQ(c.parametresCible, QStringList());
    EXPECT_EQ(c.chooseGrid, 1);
    EXPECT_EQ(c.optionSize, 1);
    EXPECT_EQ(c.type, -1);
    EXPECT_EQ(c.generatePdfId, -1);
    EXPECT_EQ(c.restitutionGeneratePdfId, -1);
    EXPECT_EQ(c.resetGeneratePdfId, -1);
    EXPECT_EQ(c.signatureComment, true);
    EXPECT_EQ(c.isAffichage, true);
    EXPECT_EQ(c.modifiable, false);
    EXPECT_EQ(c.multiple, false);
    EXPECT_EQ(c.typographyGras, false);
    EXPECT_EQ(c.textSize, "14.0");
    for (const auto &m :
         {c.affichageCondition, c.config, c.language, c.optionsByLanguage, c.nameBtnLanguage,
          c.arretBtnLanguage, c.returnBtnLanguage, c.signatureCommitmentText})
        EXPECT_EQ(m, ValueMap());
    EXPECT_TRUE(c.defaultValue.isNull());
    EXPECT_EQ(c.gammeLibrary, Value(false));
    EXPECT_EQ(c.gammeAssociee, Value(false));
    EXPECT_FALSE(c.targetId.has_value());
    EXPECT_FALSE(c.required.has_value());
    EXPECT_FALSE(c.button1.has_value());
    EXPECT_FALSE(c.text.has_value());
}

TEST(MetricConfigTest, KeyRules)
{
    // Pairs one JSON text with a predicate on the configuration read from it. The loop at the end
    // prints the JSON when a predicate fails, which identifies the case.
    struct Case
    {
        const char *json;
        std::function<bool(const MetricConfig &)> check;
    };
    const Case cases[] = {
            {R"({"signatureNoComment": false})",
             [](auto &c) {
                 // The key is negative and the field positive, so the value is inverted: "no
                 // comment" false means that a comment is wanted, and true means that it isn't.
                 return c.signatureComment == true;
             }},
            {R"({"signatureNoComment": true})",
             [](auto &c) {
                 return c.signatureComment == false;
             }},
            {R"({"optionSize": "3"})",
             [](auto &c) {
                 // This setting accepts a number or numeric text: "3" and 4 are both taken. Values
                 // that don't give an integer fall back to the default 1, so "abc" does not throw
                 // and 2.5 is not rounded to 2.
                 return c.optionSize == 3;
             }},
            {R"({"optionSize": 4})",
             [](auto &c) {
                 return c.optionSize == 4;
             }},
            {R"({"optionSize": "abc"})",
             [](auto &c) {
                 return c.optionSize == 1;
             }},
            {R"({"optionSize": 2.5})",
             [](auto &c) {
                 return c.optionSize == 1;
             }},
            {R"({"text": {"name": "Commentaire", "language": {"en": "Comment"}}})",
             [](auto &c) {
                 // The object form carries the label and its translations together and is split
                 // over two fields. The next case gives the same result from two separate keys.
                 return c.text == "Commentaire" && c.language == ValueMap{{"en", "Comment"}};
             }},
            {R"({"text": "Commentaire", "language": {"en": "Comment"}})",
             [](auto &c) {
                 return c.text == "Commentaire" && c.language == ValueMap{{"en", "Comment"}};
             }},
            {R"({"name_btn": {"name": "Prêt", "language": {"en": "Ready"}}})",
             [](auto &c) {
                 return c.nameBtn == "Prêt" && c.nameBtnLanguage == ValueMap{{"en", "Ready"}};
             }},
            {R"({"arret_btn": "Stop"})",
             [](auto &c) {
                 // A button given as plain text sets the label and leaves its translations as an
                 // empty map.
                 return c.arretBtn == "Stop" && c.arretBtnLanguage == ValueMap();
             }},
            {R"({"modifiable": []})",
             [](auto &c) {
                 // An empty array stands for "not set" here and reads as false;
                 // `affichageCondition` treats it in a similar way and gives an empty map.
                 return c.modifiable == false;
             }},
            {R"({"modifiable": true})",
             [](auto &c) {
                 return c.modifiable == true;
             }},
            {R"({"affichageCondition": []})",
             [](auto &c) {
                 return c.affichageCondition == ValueMap();
             }},
            {R"({"parametresCible": "code"})",
             [](auto &c) {
                 // A single text is wrapped into a list of one. `metriqueSelection` has no such
                 // rule and rejects a lone text.
                 return c.parametresCible == QStringList{"code"};
             }},
            {R"({"metriqueSelection": [4, 5]})",
             [](auto &c) {
                 return c.metriqueSelection == QList<qint64>{4, 5};
             }},
            {R"({"defaultCheckBox": true, "defaultValueCheckBox": "x"})",
             [](auto &c) {
                 // With the checkbox flag on, the default comes from `defaultValueCheckBox`. In
                 // the next case the flag is off, and the value "x" is dropped even though it was
                 // sent.
                 return c.defaultValue == Value("x");
             }},
            {R"({"defaultCheck": false, "defaultValue": "x"})",
             [](auto &c) {
                 return c.defaultValue.isNull();
             }},
            {R"({"gammeLibrary": {"a": 1}})",
             [](auto &c) {
                 // The field holds a free value, so an object is kept as it came; without the key
                 // it is the boolean false.
                 return c.gammeLibrary == Value(ValueMap{{"a", 1}});
             }},
            {R"({"isEditable": true, "obligatoire": true, "multipleSelection": true})",
             [](auto &c) {
                 return c.isModify == true && c.required == true && c.multiple == true;
             }},
    };
    for (const Case &t : cases)
        EXPECT_TRUE(t.check(MetricConfig::fromJson(jsonObject(t.json)))) << t.json;
}

TEST(MetricConfigTest, WrongKindsFail)
{
    // Several cases mark where leniency ends: the number 5 is neither of the two accepted forms of
    // `text`, 1 does not count as a boolean for `defaultCheck`, and one wrong item in `options`
    // rejects the whole list.
    for (const char *text :
         {R"({"gammeModeleId": "3"})", R"({"options": {"a": 1}})", R"({"options": ["a", 2]})",
          R"({"tableau": [3]})", R"({"signatureNoComment": "no"})", R"({"defaultCheck": 1})",
          R"({"metriqueSelection": "1"})", R"({"automatique": "true"})", R"({"text": 5})"})
        EXPECT_THROW(MetricConfig::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(MetricConfigTest, CopyResetsThePdfAndDateSettings)
{
    const MetricConfig source = MetricConfig::fromJson(
            jsonObject(R"({"dateEvent": true, "isGeneratePdf": true, "checkAll": true,
                       "generatePdfId": 8, "unit": "kg"})"));
    MetricConfig::Changes changes;
    changes.multiple = true;
    // Only `multiple` is requested, yet the copy also loses `dateEvent`, `isGeneratePdf`,
    // `checkAll` and `generatePdfId`, which return to false or -1. Other settings such as `unit`
    // are carried over. Copying a configuration to change one flag therefore also clears these
    // four.
    const MetricConfig copy = source.copyWith(changes);
    EXPECT_EQ(copy.multiple, true);
    EXPECT_EQ(copy.dateEvent, false);
    EXPECT_EQ(copy.isGeneratePdf, false);
    EXPECT_EQ(copy.checkAll, false);
    EXPECT_EQ(copy.generatePdfId, -1);
    EXPECT_EQ(copy.unit, "kg");
    EXPECT_NE(copy, source);
}

TEST(MetricConfigTest, EqualityIgnoresPdfSettingsAndReturnButton)
{
    MetricConfig a = MetricConfig::fromJson({});
    MetricConfig b = a;
    // Four fields change and the configurations still compare equal, so `==` can't be used to
    // detect an edit to the PDF settings, the exterior workflow or the return button.
    // `isMobileValiderOffline`, set afterwards, does count.
    b.isGeneratePdf = true;
    b.generatePdfId = 4;
    b.workflowExteriorWorkflow = 3;
    b.returnBtn = QStringLiteral("Retour");
    EXPECT_EQ(a, b);
    b.isMobileValiderOffline = true;
    EXPECT_NE(a, b);
}

TEST(MetricConfigTest, RecordRoundTripKeepsEveryStoredField)
{
    const TypeCodec codec = formCodec();
    MetricConfig c = MetricConfig::fromJson(jsonObject(
            R"({"targetId": 5, "options": ["a", "b"], "etat": {"k": 1}, "etats": [1, "x"],
                "tableau": [{"id": 1, "nom": "C", "taille": {"id": 2},
                             "champ": {"ui_control_code": "libelle", "value": "",
                                       "propertyValues": {}}}],
                "metriqueSelection": [3], "stepIds": [1, 2], "defaultCheck": true,
                "defaultValue": 7, "gammeLibrary": "lib", "filtreSelected": [9],
                "generatePdfId": 12, "text": {"name": "T", "language": {"en": "E"}}})"));
    // Equality ignores `generatePdfId`, so the comparison would pass even if the record lost it;
    // that is why the 12 is checked separately.
    const MetricConfig back = roundTrip(codec, c);
    EXPECT_EQ(back, c);
    // Fields outside equality are stored too.
    EXPECT_EQ(back.generatePdfId, 12);

    // This flag counts in equality but is not stored, so it comes back as false. It is set only
    // after the full comparison, since a configuration with the flag on differs from its own round
    // trip.
    c.isMobileValiderOffline = true;
    EXPECT_FALSE(roundTrip(codec, c).isMobileValiderOffline);
}

TEST(MetricConfigTest, RecordHoldsNinetyFieldsInIndexOrder)
{
    const TypeCodec codec = formCodec();
    MetricConfig c;
    c.automatique = true;
    const QByteArray bytes = encode(codec, Value::fromRecord(c));
    // Walks the record by hand, because decoding it would not reveal the order of the fields. The
    // layout is one byte with the type tag, one with the field count, then an index byte and a
    // value for each field.
    BinaryReader in(bytes.constData(), bytes.constData() + bytes.size());
    // The first byte is the type id 29 shifted by 32, which gives 61.
    EXPECT_EQ(in.u8(), 32 + 29);
    ASSERT_EQ(in.u8(), 90);
    for (int i = 0; i < 90; ++i) {
        // A wrong index stops the test at once: after a slip, later bytes would be read at the
        // wrong position and give meaningless failures. `readValue` moves the reader past one
        // value, whatever its kind, up to the next index.
        ASSERT_EQ(in.u8(), i);
        const Value v = codec.readValue(in);
        // Index 69 is where `automatique` is stored; it was set to true above so that its position
        // can be recognised.
        if (i == 69) {
            EXPECT_EQ(v, Value(true));
        }
    }
    // Nothing may follow the ninetieth field, which also confirms that each value was consumed in
    // full.
    EXPECT_TRUE(in.atEnd());
}

TEST(MetricConfigTest, StoredFlagsThatMustBeBooleansFail)
{
    const TypeCodec codec = formCodec();
    // Only index 69 written, as an integer.
    EXPECT_THROW(decode(codec, RecordBytes(29, 1).index(69).integer(1).bytes()), StoreDecodeError);
    // An empty record lacks the required flags.
    EXPECT_THROW(decode(codec, RecordBytes(29, 0).bytes()), StoreDecodeError);
}

// ---- Form elements ----

TEST(MetricTest, BareElement)
{
    // The number alone is enough to read an element. Its key is derived from it, so id 5 gives the
    // text "5", and the name becomes empty rather than absent.
    const Metric m = Metric::fromJson(jsonObject(R"({"id": 5})"));
    EXPECT_EQ(m.id, 5);
    EXPECT_EQ(m.name, "");
    EXPECT_EQ(m.key, "5");
    EXPECT_FALSE(m.dataType.has_value());
    EXPECT_FALSE(m.config.has_value());
    EXPECT_FALSE(m.enable);
    EXPECT_FALSE(m.canEdit);
    EXPECT_FALSE(m.hidden.has_value());
    EXPECT_FALSE(m.children.has_value());
}

TEST(MetricTest, KeyForms)
{
    // Three keys are tried in turn: `dataType`, then `data_type`, then `type`. A null counts as
    // missing, so the first case moves on to "date_field" and stops before "x".
    EXPECT_EQ(Metric::fromJson(jsonObject(R"({"id": 1, "dataType": null, "data_type": "date_field",
                                           "type": "x"})"))
                      .dataType,
              "date_field");
    EXPECT_EQ(Metric::fromJson(jsonObject(R"({"id": 1, "type": "x"})")).dataType, "x");
    // "config" is consulted only when "propertyValues" is absent or null.
    EXPECT_FALSE(Metric::fromJson(jsonObject(R"({"id": 1, "propertyValues": [],
                                             "config": {"unit": "kg"}})"))
                         .config.has_value());
    // Here `propertyValues` is null, so `config` is used. In the case above, the empty array
    // counts as present: it blocks the fallback and itself gives no configuration.
    const Metric viaConfig = Metric::fromJson(
            jsonObject(R"({"id": 1, "propertyValues": null, "config": {"unit": "kg"}})"));
    ASSERT_TRUE(viaConfig.config.has_value());
    EXPECT_EQ(viaConfig.config->unit, "kg");
}

TEST(MetricTest, WrongKindsFail)
{
    // In the last case the element itself is well formed and the error comes from the nested
    // configuration, where `chooseGrid` refuses numeric text, unlike `optionSize`.
    for (const char *text :
         {R"({})", R"({"id": "5"})", R"({"id": 5, "nom": 3})", R"({"id": 5, "mobile": "yes"})",
          R"({"id": 5, "propertyValues": 3})", R"({"id": 5, "config": {"chooseGrid": "2"}})"})
        EXPECT_THROW(Metric::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(MetricTest, CopyKeepsOtherFieldsAndChangedKeyBreaksEquality)
{
    Metric source = Metric::fromJson(
            jsonObject(R"({"id": 7, "nom": "N", "tablet": true, "taille": 3, "parentId": 2})"));
    // The origin is set by hand and shared through a pointer to a constant element, so copies can
    // refer to it without being able to modify it.
    source.origin = std::make_shared<const Metric>(Metric::fromJson(jsonObject(R"({"id": 1})")));
    Metric::Changes hide;
    hide.hidden = true;
    const Metric hidden = source.copyWidth(hide);
    EXPECT_EQ(hidden.hidden, true);
    EXPECT_EQ(hidden.tablet, true);
    EXPECT_EQ(hidden.taille, 3);
    // Compares the pointers, so the copy has to share the same origin object; an equal duplicate
    // would fail.
    EXPECT_EQ(hidden.origin, source.origin);

    Metric::Changes rekey;
    rekey.key = QStringLiteral("7-1");
    // The key is part of equality, so an element given the key "7-1" is no longer equal to its
    // source even though its id is unchanged.
    EXPECT_NE(source.copyWidth(rekey), source);
    // `origin` takes no part in equality.
    Metric noOrigin = source;
    noOrigin.origin.reset();
    EXPECT_EQ(noOrigin, source);
}

TEST(MetricTest, RecordRoundTripResetsRunTimeFlags)
{
    const TypeCodec codec = formCodec();
    Metric m = Metric::fromJson(jsonObject(
            R"({"id": 7, "nom": "N", "dataType": "tableau", "idx": 2, "defaultColumn": "icone",
                "mobile": true, "taille": 3, "workflowMetric": {"workflow_4": {"id": 9}},
                "parentId": 2, "tablet": false, "hidden": true,
                "propertyValues": {"options": ["a"]}})"));
    m.level = 1;
    // A child is itself an element, so this makes the codec write and read one element record
    // inside another.
    m.children = QList<Metric>{Metric::fromJson(jsonObject(R"({"id": 8, "nom": "C"})"))};
    // `run` is `m` plus the state that exists only while a form is open. The result is compared
    // with `m`, not with `run`, because storing is expected to drop that state.
    Metric run = m;
    run.enable = true;
    run.canEdit = true;
    run.origin = std::make_shared<const Metric>(m);
    const Metric back = roundTrip(codec, run);
    EXPECT_EQ(back, m);
    EXPECT_FALSE(back.enable);
    EXPECT_FALSE(back.canEdit);
    // Equality leaves out `origin`, so the comparison above can't show that it was dropped.
    EXPECT_EQ(back.origin, nullptr);
}

TEST(MetricTest, RecordBytesOfABareElement)
{
    const TypeCodec codec = formCodec();
    Metric m;
    m.id = 5;
    m.name = QStringLiteral("A");
    // Clearing `hidden` leaves it without a value, as the expected bytes need: a null at each
    // index from 2 to 14.
    m.hidden.reset();
    // The count is 15: the id, the name and thirteen nulls. Absent fields still take a place in
    // the record.
    RecordBytes expected(28, 15);
    expected.index(0).integer(5).index(1).text("A");
    for (int i = 2; i <= 14; ++i)
        expected.index(i).null();
    EXPECT_EQ(encode(codec, Value::fromRecord(m)).toHex(), expected.bytes().toHex());
    // A record holding just the id is refused, although the JSON reader accepts `{"id": 5}` and
    // fills in the name. Such defaults are not applied when reading from the store.
    EXPECT_THROW(decode(codec, RecordBytes(28, 1).index(0).integer(5).bytes()), StoreDecodeError);
}
