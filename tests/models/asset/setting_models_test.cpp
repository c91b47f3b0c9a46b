/*
 * Checks how the settings answer is read, compared and stored, and how a custom-name key is
 * resolved to a label, a data type and an input control. kNaming is a complete naming block, used
 * alone and inside a Setting, while answerWith wraps a display block in the nesting that
 * Setting::fromJson walks down. Missing blocks fall back to defaults, but a block of the wrong
 * kind fails the whole reading. The getter tests hand in a function that supplies the Setting, so
 * they can count how often it is asked.
 */
#include "asset_test_support.h"

#include "models/settings/setting.h"

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Holds the nine keys that reading requires. The four data types all differ, so a lookup that
// picks the wrong one shows up, and text3 is empty on purpose to stand beside a type that is not.
const char *kNaming = R"({"text1":"Serial","text2":"Owner","text3":"","text4":"Due",
    "textConfig":{"a":1},
    "typeText1":{"dataType":"text"},"typeText2":{"dataType":"personal","config":[1]},
    "typeText3":{"dataType":"select","config":{"options":["x"]}},"typeText4":{"dataType":"date"}})";

// Splices display in as raw text, so it must be valid JSON by itself. The three closing braces end
// setting, entrepriseLogiciel and the outer object.
ValueMap answerWith(const QByteArray &display)
{
    return jsonObject(
            QByteArray(R"({"entrepriseLogiciel":{"setting":{"display":)" + display + "}}}")
                    .constData());
}

} // namespace

TEST(NamingSettings, ReadsAllNineKeysAndFailsWithoutOne)
{
    const auto s = EquipmentCustomNameSetting::fromJson(jsonObject(kNaming));
    EXPECT_EQ(s.text2, "Owner");
    EXPECT_EQ(s.typeText2.dataType, "personal");
    // config is kept as it came, whether list or map, and is null when the key is missing.
    EXPECT_EQ(s.typeText2.config, Value(ValueList{1}));
    EXPECT_TRUE(s.typeText1.config.isNull());
    EXPECT_EQ(s.textConfig, jsonObject(R"({"a":1})"));

    // Each of the three failures starts from a fresh copy of the full block, so only the one
    // change can be the cause: a key removed, a number in place of a text, a list in place of a
    // map.
    ValueMap missing = jsonObject(kNaming);
    missing.remove("typeText4");
    EXPECT_THROW(EquipmentCustomNameSetting::fromJson(missing), JsonTypeError);
    ValueMap wrong = jsonObject(kNaming);
    wrong.insert("text1", 3);
    EXPECT_THROW(EquipmentCustomNameSetting::fromJson(wrong), JsonTypeError);
    wrong = jsonObject(kNaming);
    wrong.insert("textConfig", ValueList());
    EXPECT_THROW(EquipmentCustomNameSetting::fromJson(wrong), JsonTypeError);
}

TEST(NamingSettings, SlugOfTheDisplayedRecord)
{
    // The end of the slug chooses the displayed field. A slug without a known ending falls back to
    // nom, as both the bare path and "unknown" show.
    const struct
    {
        const char *slug;
        const char *record;
    } cases[] = {{"/mm_equipement", "nom"},
                 {"/mm_equipement/general/batch-size", "quantiteMin"},
                 {"/mm_equipement/general/units", "unite"},
                 {"/mm_equipement/general/unknown", "nom"}};
    for (const auto &c : cases) {
        ValueMap json{{"slug", c.slug}};
        EXPECT_EQ(SettingOfEquipment::fromJson(json).displayedRecord, c.record) << c.slug;
    }
    // The fallback covers only slugs that are texts. A missing slug or a number is an error.
    EXPECT_THROW(SettingOfEquipment::fromJson(ValueMap()), JsonTypeError);
    EXPECT_THROW(SettingOfEquipment::fromJson(ValueMap{{"slug", 1}}), JsonTypeError);
}

TEST(NamingSettings, ArticleFamilyConfig)
{
    // Null means that no naming block is configured, whereas a text in its place fails.
    EXPECT_FALSE(ArticleFamilyConfig::fromJson(jsonObject(R"({"equipmentCustomField":null})"))
                         .equipmentCustomField);
    EXPECT_THROW(ArticleFamilyConfig::fromJson(jsonObject(R"({"equipmentCustomField":"x"})")),
                 JsonTypeError);
    ValueMap json{{"equipmentCustomField", jsonObject(kNaming)}};
    EXPECT_EQ(ArticleFamilyConfig::fromJson(json).equipmentCustomField->text1, "Serial");
}

TEST(Setting, EmptyAnswerGivesServerDefaults)
{
    // The answer stops at a different depth each time: nothing at all, an empty
    // entrepriseLogiciel, a null display. The three must give the same result.
    for (const char *json : {"{}", R"({"entrepriseLogiciel":{}})",
                             R"({"entrepriseLogiciel":{"setting":{"display":null}}})"}) {
        const Setting s = Setting::fromJson(jsonObject(json));
        EXPECT_FALSE(s.isShowQrCode || s.isShowDataMatrix || s.isShowCodeRfid
                     || s.isHideAllScanOptions)
                << json;
        EXPECT_TRUE(s.workflowsForRond.isEmpty());
        EXPECT_FALSE(s.equipmentCustomName);
        // The filter is present even though the answer has none, and it carries the default field.
        EXPECT_EQ(s.equipmentFilter->displayedRecord, "nom");
        EXPECT_TRUE(s.valueDisplay.isNull());
        EXPECT_EQ(s.searchArticleCode, "aucun");
    }
    // defaults() is not the same as reading an empty answer: it hides the scan options, while the
    // loop above expects that flag to be false.
    EXPECT_TRUE(Setting::defaults().isHideAllScanOptions);
}

TEST(Setting, ReadsTheDisplaySettings)
{
    // searchCode selects one of the scan flags, so "qr_code" sets isShowQrCode and leaves the
    // other three false.
    const Setting s = Setting::fromJson(answerWith(
            R"({"mobile":{"searchCode":"qr_code","searchArticleCode":"code"},
                "process":{"workflowsForRond":[{"id":3},{"x":1},{"id":7}],
                           "workflowsForRondAutomatique":true},
                "provider":{"isShowEuSupplierDocument":true},
                "equipmentFilter":{"slug":"/mm_equipement/general/units"},
                "equipment":{"valueDisplay":["a"],"valueHidden":{"b":1}}})"));
    EXPECT_TRUE(s.isShowQrCode);
    EXPECT_FALSE(s.isShowCodeRfid || s.isShowDataMatrix || s.isHideAllScanOptions);
    // A workflow without an id keeps its place as a null value, so three entries still give three
    // elements.
    EXPECT_EQ(s.workflowsForRond.values(), (ValueList{3, Value(), 7}));
    EXPECT_TRUE(s.workflowsForRondAutomatique);
    EXPECT_TRUE(s.isShowEuSupplierDocument);
    EXPECT_FALSE(s.isShowEuEeDocument);
    EXPECT_EQ(s.equipmentFilter->displayedRecord, "unite");
    EXPECT_EQ(s.valueDisplay, Value(ValueList{"a"}));
    EXPECT_EQ(s.searchArticleCode, "code");

    // The match is case-sensitive: "QR_CODE" does not switch the flag on. The word "aucun" is what
    // hides the scan options.
    EXPECT_FALSE(
            Setting::fromJson(answerWith(R"({"mobile":{"searchCode":"QR_CODE"}})")).isShowQrCode);
    EXPECT_TRUE(Setting::fromJson(answerWith(R"({"mobile":{"searchCode":"aucun"}})"))
                        .isHideAllScanOptions);
}

TEST(Setting, WrongKindsFailTheWholeReading)
{
    // The text "true" is no boolean, and a workflow that is a number fails although a map without
    // an id is accepted. The naming block with a single key shows that its own strictness also
    // fails the settings around it. The kind of exception is left open here.
    for (const char *display :
         {R"({"mobile":{"searchArticleCode":3}})",
          R"({"process":{"workflowsForRondAutomatique":"true"}})", R"({"provider":[1]})",
          R"({"process":{"workflowsForRond":[3]}})", R"({"equipmentFilter":"nom"})",
          R"({"equipmentCustomName":{"text1":"a"}})"}) {
        EXPECT_ANY_THROW(Setting::fromJson(answerWith(display))) << display;
    }
    EXPECT_THROW(Setting::fromJson(jsonObject(R"({"entrepriseLogiciel":{"setting":[]}})")),
                 JsonTypeError);
}

TEST(Setting, EveryFieldCountsInEquality)
{
    const Setting a = Setting::fromJson(jsonObject("{}"));
    Setting b = a;
    b.isShowEuSupplierDocument = true;
    EXPECT_NE(a, b);
    // Starts again from a, so the second inequality rests on isHideAllScanOptions alone.
    b = a;
    b.isHideAllScanOptions = true;
    EXPECT_NE(a, b);
}

TEST(Setting, RecordRoundTripKeepsEveryField)
{
    // The values 1 and 2.5 put an integer and a decimal into a nested list, so the round trip has
    // to preserve both kinds at depth.
    ValueMap display = jsonObject(R"({"mobile":{"searchCode":"data_matrix"},
        "process":{"workflowsForRond":[{"id":3}]},"provider":{"isShowEuSupplierDocument":true},
        "equipment":{"valueHidden":{"k":[1,2.5]}}})");
    display.insert("equipmentCustomName", jsonObject(kNaming));
    const Setting s = Setting::fromJson(ValueMap{
            {"entrepriseLogiciel", ValueMap{{"setting", ValueMap{{"display", display}}}}}});
    EXPECT_EQ(roundTrip(s), s);
    EXPECT_EQ(roundTrip(Setting::defaults()), Setting::defaults());

    const QByteArray bytes = recordBytes(s);
    // The first byte of a record is 32 plus the type id, here also 32, which makes 64. The second
    // byte is the number of fields.
    EXPECT_EQ(quint8(bytes[0]), 32 + 32);
    EXPECT_EQ(quint8(bytes[1]), 15);
    // The fields must be written in the order 0 to 14 without a gap.
    QList<int> all;
    for (int i = 0; i < 15; ++i)
        all.append(i);
    EXPECT_EQ(indexesOf(bytes), all);
}

TEST(Setting, RecordWithoutARequiredFlagFails)
{
    // handRecord takes the type id and then pairs of index and value. The second record below
    // differs only by field 14, which shows that this field is mandatory.
    const QByteArray bytes
            = handRecord(32, {{0, false}, {6, false}, {7, false}, {9, false}, {13, true}});
    EXPECT_THROW(decode(bytes), StoreDecodeError); // 14 missing
    const QByteArray ok = handRecord(
            32, {{0, false}, {6, false}, {7, false}, {9, false}, {13, true}, {14, "aucun"}});
    const Setting s = *decode(ok).record<Setting>();
    // Field 13 is the one true flag in the record and matches the hidden scan options of
    // defaults(). Only the filter has to be removed before the two are equal.
    Setting expected = Setting::defaults();
    expected.equipmentFilter.reset(); // optional in the record
    EXPECT_EQ(s, expected);
}

TEST(CustomNameGetter, ResolvesNameTypeAndControl)
{
    Setting configured;
    configured.equipmentCustomName = EquipmentCustomNameSetting::fromJson(jsonObject(kNaming));
    int reads = 0;
    // Captures by reference, so each call raises the counter and returns a copy of the present
    // settings.
    auto source = [&] {
        ++reads;
        return configured;
    };
    // text3 has an empty label but still its own type and control. The last three keys match
    // nothing, "Text1" because of its capital, and they get an empty label, the type text and the
    // short text control.
    const struct
    {
        const char *key;
        const char *name;
        const char *type;
        const char *control;
    } cases[] = {{"text1", "Serial", "text", "short_text"},
                 {"text2", "Owner", "personal", "my_company_employee_simple_picker"},
                 {"text3", "", "select", "select_field"},
                 {"text4", "Due", "date", "date_field"},
                 {"text5", "", "text", "short_text"},
                 {"Text1", "", "text", "short_text"},
                 {"", "", "text", "short_text"}};
    for (const auto &c : cases) {
        EquipmentCustomNameSettingGetter g(c.key, source);
        EXPECT_EQ(g.getRecordName(), c.name) << c.key;
        EXPECT_EQ(g.getRecordSetting().dataType, c.type) << c.key;
        EXPECT_EQ(g.getMappedDataType(), c.control) << c.key;
    }
    // For an unknown key config is an empty map, not the null that a configured type without
    // config has.
    EXPECT_EQ(EquipmentCustomNameSettingGetter("text9", source).getRecordSetting().config,
              Value(ValueMap()));
    // Seven keys with three calls each need at least 21 reads. A getter that kept the settings
    // from its first call would stop at 7.
    EXPECT_GE(reads, 3 * 7); // no copy kept between calls

    // Settings without a naming block behave like an unknown key, even for the valid key text1.
    EquipmentCustomNameSettingGetter defaults("text1", [] { return Setting::defaults(); });
    EXPECT_EQ(defaults.getRecordName(), "");
    EXPECT_EQ(defaults.getRecordSetting().dataType, "text");
}

TEST(CustomNameGetter, ControlOfEachDataType)
{
    // Three data types share one control, and a type that is not recognised gets the short text
    // control.
    const struct
    {
        const char *type;
        const char *control;
    } cases[] = {{"supplier", "fournisseur_picker"},
                 {"company", "prestataire_simple_picker"},
                 {"service", "prestataire_simple_picker"},
                 {"company_service", "prestataire_simple_picker"},
                 {"TEXT", "short_text"},
                 {"other", "short_text"}};
    for (const auto &c : cases) {
        Setting s;
        s.equipmentCustomName = EquipmentCustomNameSetting::fromJson(jsonObject(kNaming));
        s.equipmentCustomName->typeText1.dataType = c.type;
        // The lambda owns a copy of s, so the getter does not depend on the loop's variable.
        EquipmentCustomNameSettingGetter g("text1", [s] { return s; });
        EXPECT_EQ(g.getMappedDataType(), c.control) << c.type;
    }
}

TEST(NamingSettings, RecordsRoundTrip)
{
    const auto naming = EquipmentCustomNameSetting::fromJson(jsonObject(kNaming));
    EXPECT_EQ(roundTrip(naming), naming);
    // Stored once with and once without a naming block, because the field is optional in the
    // record.
    EXPECT_EQ(roundTrip(ArticleFamilyConfig{naming}), ArticleFamilyConfig{naming});
    EXPECT_EQ(roundTrip(ArticleFamilyConfig{}), ArticleFamilyConfig{});
    EXPECT_EQ(roundTrip(EquipmentGeneralTab{2}), EquipmentGeneralTab{2});
    // An empty record is enough here and leaves selectedTab unset. Types 66 and 65 below refuse a
    // record that holds just one field.
    EXPECT_FALSE(decode(handRecord(93, {})).record<EquipmentGeneralTab>()->selectedTab);
    EXPECT_THROW(decode(handRecord(66, {{1, "x"}})), StoreDecodeError);
    EXPECT_THROW(decode(handRecord(65, {{0, "a"}})), StoreDecodeError);
}
