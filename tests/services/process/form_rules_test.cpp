/*
 * Tests the rules that read values back out of a filled form. The first part covers plain
 * functions: the short name of a process, the grouping of elements, and writing, resetting and
 * validating form fields, with small recording classes in the role of the form. The second part
 * looks up contractors, operating modes and equipment in boxes over a test store. The last part
 * checks how a getter, chosen by element type and configuration, turns one stored value into user,
 * provider and service ids, and how a signature finds the people it is meant for.
 */
#include "services/process/control_value_getters.h"
#include "services/process/form_utils.h"
#include "services/process/process_data_service.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/setting_box.h"

#include "services/process/process_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// ---- short name of a pushed process ----

TEST(FirstMetricData, ByTheFirstTopLevelElementsType)
{
    struct Case
    {
        const char *process;
        const char *expected;
    };
    // Elements with a parentId are skipped when looking for the first one: in the first row
    // element 4 has a text, but element 5 gives the name. The type decides where the text comes
    // from. Pickers use the display value in rawDataDetail ("Pompe", not 12), a libelle its own
    // configured text, and checkbox_with_options the names of its children stored as true, here 6
    // and 8. A list value is joined with a plain comma, option and file names with a comma and a
    // space.
    const Case cases[] = {
            {R"({"etapes": [{"metriques": [{"id": 4, "parentId": 1, "dataType": "short_text"},
                                          {"id": 5, "dataType": "short_text"}]}],
                 "rawData": {"4": "child", "5": "Pompe P12"}})",
             "Pompe P12"},
            {R"({"etapes": [{"metriques": [{"id": 5, "dataType": "checkbox_field"}]}],
                 "rawData": {"5": ["A", "B"]}})",
             "A,B"},
            {R"({"etapes": [{"metriques": [{"id": 5, "dataType": "select_field"}]}],
                 "rawData": {"5": "A"}})",
             "A"},
            {R"({"etapes": [{"metriques": [{"id": 5, "dataType": "checkbox_with_options"},
                                          {"id": 6, "parentId": 5, "nom": "Gants"},
                                          {"id": 7, "parentId": 5, "nom": "Casque"},
                                          {"id": 8, "parentId": 5, "nom": "Lunettes"}]}],
                 "rawData": {"6": true, "7": false, "8": true}})",
             "Gants, Lunettes"},
            {R"({"etapes": [{"metriques": [{"id": 5, "dataType": "libelle",
                                           "propertyValues": {"text": "Titre"}}]}]})",
             "Titre"},
            {R"({"etapes": [{"metriques": [{"id": 5, "dataType": "file_uploader"}]}],
                 "processFiles": [{"file": {"name": "a.pdf"}}, {}, {"file": {"name": "b.png"}}]})",
             "a.pdf, , b.png"},
            {R"({"etapes": [{"metriques": [{"id": 5, "dataType": "equipment_picker"}]}],
                 "rawData": {"5": 12}, "rawDataDetail": {"5": "Pompe"}})",
             "Pompe"},
            {R"({"etapes": [{"metriques": [{"id": 5, "dataType": "hour_field"}]}],
                 "rawData": {"5": "07:05"}})",
             "07:05"},
            // Absent, unknown and unexpected shapes give the empty text.
            {R"({})", ""},
            {R"({"etapes": [{"metriques": [{"id": 4, "parentId": 1}]}]})", ""},
            {R"({"etapes": [{"metriques": [{"id": 5, "dataType": "number_field"}]}],
                 "rawData": {"5": 3}})",
             ""},
            {R"({"etapes": [{"metriques": [{"id": 5, "dataType": "short_text"}]}],
                 "rawData": {"5": 3}})",
             ""},
            {R"({"etapes": [{"metriques": [{"id": "x", "dataType": "checkbox_with_options"}]}]})",
             ""},
            {R"({"etapes": "none"})", ""},
    };
    // The expected text is read as UTF-8, and the JSON of the process is printed on failure
    // because the rows have no name.
    for (const Case &c : cases)
        EXPECT_EQ(getFirstMetricData(jsonObject(c.process)), QString::fromUtf8(c.expected))
                << c.process;
}

TEST(GroupControls, LeavesOutButtonsAndLetsReferencesReplace)
{
    // Element 1 appears in two steps, and the later long_text replaces the short_text. Buttons are
    // dropped wherever they come from, be it step 1 or the references.
    Process p = process(1,
                        {step(1, 1, {control(1, "short_text"), control(2, "button")}),
                         step(2, 2, {control(3, "coche"), control(1, "long_text")})});
    // Reference 3 shares its id with the coche element of step 2 and takes its place as a
    // date_field.
    p.references = QList<Metric>{control(3, "date_field"), control(9, "button")};

    const MetricsById g = groupControls(p);
    QList<qint64> ids;
    for (const Metric &m : g)
        ids.append(m.id);
    // The result is iterated in id order, and a replaced element is listed once.
    EXPECT_EQ(ids, (QList<qint64>{1, 3}));
    EXPECT_EQ(g.find(1)->dataType, "long_text");
    EXPECT_EQ(g.find(3)->dataType, "date_field");
    // find() returns a pointer, null for an id that is not held.
    EXPECT_EQ(g.find(2), nullptr);
}

// Keeps the calls in order. An entry without a value means the field was cleared, which is not the
// same as being set to an empty text.
struct RecordingField : FormFieldAccess
{
    QList<std::optional<QString>> changes;
    void didChange(const std::optional<QString> &text) override { changes.append(text); }
};

struct RecordingForm : FormAccess
{
    QMap<QString, RecordingField> fields;
    // Returns null for an unknown name. Otherwise the pointer leads into the map, which goes on
    // owning the field, so it must not be kept past a change to the map.
    FormFieldAccess *field(const QString &name) override
    {
        auto it = fields.find(name);
        return it == fields.end() ? nullptr : &*it;
    }
};

TEST(FormFields, PickedValuesAreWrittenAsText)
{
    RecordingField f;
    // The last argument tells whether several values may be picked. In that case an empty list
    // clears the field and a filled one is written as compact JSON, "[1,2]". For a single pick,
    // null becomes an empty text and 12 becomes "12".
    didChangeFormField(f, jv("[]"), true);
    didChangeFormField(f, jv("[1, 2]"), true);
    didChangeFormField(f, {}, false);
    didChangeFormField(f, 12, false);
    EXPECT_EQ(f.changes, (QList<std::optional<QString>>{std::nullopt, "[1,2]", "", "12"}));
}

TEST(FormFields, ResetClearsOnlyTheSignatureFieldsOfTheStep)
{
    Metric sig = control(5, "signature_field");
    // Form fields are found by name, so the key of the element has to match the name used in the
    // form below.
    sig.key = QStringLiteral("5");
    Metric text = control(6, "short_text");
    text.key = QStringLiteral("6");
    Metric otherStep = control(7, "signature_field");
    otherStep.key = QStringLiteral("7");
    const QMap<qint64, QList<Metric>> elements{{2, {sig, text}}, {3, {otherStep}}};

    RecordingForm form;
    // Indexing creates the empty recorder, without which field() would return null for that name.
    form.fields["5"];
    form.fields["6"];
    form.fields["7"];
    // Step 2 holds a signature and a text. Only field 5 is cleared: 6 has another type and 7,
    // though a signature, belongs to step 3.
    resetBuilderField(2, elements, &form, true, 3);
    EXPECT_EQ(form.fields["5"].changes, (QList<std::optional<QString>>{std::nullopt}));
    EXPECT_TRUE(form.fields["6"].changes.isEmpty());
    EXPECT_TRUE(form.fields["7"].changes.isEmpty());

    // A step without elements and a missing form are both accepted and change nothing, so field 5
    // still has its single entry from before.
    resetBuilderField(9, elements, &form);
    resetBuilderField(2, elements, nullptr);
    EXPECT_EQ(form.fields["5"].changes.size(), 1);
}

TEST(FormFields, RequiredValidatorOnlyForATrueFlag)
{
    // An unset flag counts as not required: there is no validator at all, rather than one that
    // accepts everything.
    EXPECT_FALSE(requiredValidator(false));
    EXPECT_FALSE(requiredValidator(std::nullopt));
    const std::optional<FieldValidator> v = requiredValidator(true);
    // Has to stop the test on failure, because the validator is dereferenced below.
    ASSERT_TRUE(v);
    // Null, empty or blank text, an empty list and an empty object count as not filled in. 0 and
    // false are real answers and pass, so a plain truth test would not do.
    for (const Value &bad : {Value(), Value("  "), Value(""), jv("[]"), jv("{}")})
        EXPECT_EQ((*v)(bad), "Champ obligatoire") << bad.textForm().toStdString();
    for (const Value &good : {Value("x"), Value(0), jv("[1]"), Value(false)})
        EXPECT_EQ((*v)(good), std::nullopt) << good.textForm().toStdString();
}

// ---- process data lookups ----

class ProcessDataLookups : public StoreFixture
{
protected:
    // The two boxes are built over the fixture's store, which exists once the base SetUp() has
    // run. That is why they are pointers filled here and not plain members. Providers 3 to 5 and
    // modes 70 to 72 are known; 404 is not.
    void SetUp() override
    {
        StoreFixture::SetUp();
        providerBox = std::make_unique<ProviderBox>(*store);
        modeBox = std::make_unique<ModeOperatoireBox>(*store);
        QList<Provider> providers;
        for (qint64 id : {3, 4, 5}) {
            Provider p = withId<Provider>(id);
            p.libelle = QStringLiteral("Entreprise %1").arg(id);
            providers.append(p);
        }
        providerBox->addAll(providers);
        QList<ModeOperatoire> modes;
        for (qint64 id : {70, 71, 72})
            modes.append(withId<ModeOperatoire>(id));
        modeBox->addAll(modes);
    }

    // Accepts any list of records with an id, and keeps the order so that the tests can check it.
    static QList<qint64> ids(const auto &records)
    {
        QList<qint64> out;
        for (const auto &r : records)
            out.append(r.id);
        return out;
    }

    // The boxes the lookups read, over the test's store.
    std::unique_ptr<ProviderBox> providerBox;
    std::unique_ptr<ModeOperatoireBox> modeBox;
};

TEST_F(ProcessDataLookups, ContractorsAreNamedOnceAndOnlyByTheirTab)
{
    const MetricsById elements = groupData(
            {control(1, "prestataire_simple_picker", config(R"({"entreprises": true})")),
             control(2, "prestataire_simple_picker", config(R"({"entreprises": true})")),
             control(3, "prestataire_simple_picker", config(R"({"entreprises": true})")),
             control(4, "prestataire_simple_picker")});
    // Each element stores its contractors in another shape: an object with a list, a single id, an
    // object with an empty text, and a bare list. Contractor 4 is named by elements 1 and 2 but
    // appears once, and the empty text adds nobody, which leaves 3, 4 and 5.
    const ValueMap raw = jsonObject(
            R"({"1": {"companyId": [3, 4]}, "2": 4, "3": {"companyId": ""}, "4": [5]})");

    EXPECT_EQ(ProcessDataService::getValuesByDataType(raw, elements), jv("[3, 4, 5]").toList());
    EXPECT_EQ(ids(ProcessDataService::getProviders(*providerBox, raw, elements, std::nullopt)),
              (QList<qint64>{3, 4, 5}));

    // A contractor tab narrows the lookup to its own target, so 3 and 4 are left out although the
    // data names them.
    ProviderService tab;
    tab.type = QStringLiteral("provider");
    tab.targetId = 5;
    EXPECT_EQ(ids(ProcessDataService::getProviders(*providerBox, raw, elements, tab)),
              QList<qint64>{5});
    EXPECT_TRUE(
            ProcessDataService::getProviders(*providerBox, {}, elements, std::nullopt).isEmpty());
}

TEST_F(ProcessDataLookups, ProviderIdsOfOneValue)
{
    // A missing or blank value, an object without companyId and a number that is not whole all
    // give an empty list, so callers need no special case for them. A whole number gives a list of
    // one.
    const struct
    {
        const char *value;
        const char *ids;
    } cases[] = {{"null", "[]"},
                 {R"({"companyId": [3]})", "[3]"},
                 {R"({"companyId": ""})", "[]"},
                 {R"({"serviceId": [1]})", "[]"},
                 {R"("")", "[]"},
                 {"7", "[7]"},
                 {"[1, 2]", "[1, 2]"},
                 {"2.5", "[]"}};
    for (const auto &c : cases)
        EXPECT_EQ(Value(ProcessDataService::getProviderIds(jv(c.value))), jv(c.ids)) << c.value;
}

TEST_F(ProcessDataLookups, OperatingModesOfTheStepOrOfTheContractorTab)
{
    const MetricsById elements = groupData(
            {control(1, "prestataire_simple_picker", config(R"({"entreprises": true})")),
             control(2, "mode_operatoire_selection"), control(3, "prestataire_container")});
    // Inside the container's value the keys are nested: first the provider id, then the id of the
    // mode element. Provider 3 chose mode 70 under "2"; provider 4 chose 71 and the unknown 404.
    // The outer "3" is the container element and merely happens to equal the first provider's id.
    const ValueMap raw = jsonObject(R"({"1": [3, 4], "2": [{"id": 99}],
        "3": {"3": {"2": [{"id": 70}]}, "4": {"2": [{"id": 71}, {"id": 404}]}}})");

    // Without a tab the modes of both contractors are collected, and 404 is dropped because no
    // such mode is stored.
    EXPECT_EQ(ids(ProcessDataService::getModeOperators(*providerBox, *modeBox, raw, elements,
                                                       std::nullopt)),
              (QList<qint64>{70, 71}));
    ProviderService tab;
    tab.type = QStringLiteral("provider");
    // The tab of provider 4 reads its branch alone, so mode 70 of provider 3 disappears.
    tab.targetId = 4;
    EXPECT_EQ(ids(ProcessDataService::getModeOperators(*providerBox, *modeBox, raw, elements, tab)),
              QList<qint64>{71});

    // Without a container value the mode element's own choice counts; unknown modes are left out.
    const ValueMap noContainer = jsonObject(R"({"2": [{"id": 72}, {"id": 404}]})");
    EXPECT_EQ(ids(ProcessDataService::getModeOperators(*providerBox, *modeBox, noContainer,
                                                       elements, std::nullopt)),
              QList<qint64>{72});

    // The container's data is the same, but without a mode element there is no key to look for
    // inside it.
    const MetricsById noModeElement = groupData({control(3, "prestataire_container")});
    EXPECT_TRUE(ProcessDataService::getModeOperators(*providerBox, *modeBox, raw, noModeElement,
                                                     std::nullopt)
                        .isEmpty());
}

TEST_F(ProcessDataLookups, GlobalEquipmentAndArticleNeedOneId)
{
    Equipment e = withId<Equipment>(12);
    e.name = QStringLiteral("Pompe");
    EquipmentBox::instance().add(e);
    Process p = process(
            1, {step(1, 1, {control(1, "equipment_picker"), control(2, "article_picker")})},
            jsonObject(R"({"1": 12, "2": 30})"));

    // Asserted first, because the next line reads through the optional.
    ASSERT_TRUE(ProcessDataService::getGlobalEquipment(p));
    EXPECT_EQ(ProcessDataService::getGlobalEquipment(p)->name, "Pompe");
    // The article is returned as an id, and no article 30 has been stored here; the equipment, in
    // contrast, is looked up as a record.
    EXPECT_EQ(ProcessDataService::getGlobalArticleValuId(p), 30);

    // Both values still contain a usable id, but wrapped in a list or written as text, and neither
    // form is accepted.
    p.rawData = jsonObject(R"({"1": [12], "2": "30"})");
    EXPECT_EQ(ProcessDataService::getGlobalEquipment(p), std::nullopt);
    EXPECT_EQ(ProcessDataService::getGlobalArticleValuId(p), std::nullopt);
    // A well-formed id for which no equipment is stored also gives nothing.
    p.rawData = jsonObject(R"({"1": 13})");
    EXPECT_EQ(ProcessDataService::getGlobalEquipment(p), std::nullopt);
}

// ---- control value getters ----

TEST(ValueShapes, ReadOnlyIntegers)
{
    // Shapes are built from one another: the array applies the inner shape to its entries and
    // leaves out those that fit no integer. From 1, null, "2" and 3 it keeps 1 and 3, since text
    // is not converted to a number.
    const auto ids = std::make_shared<ArrayDef>(std::make_shared<IdDef>());
    EXPECT_EQ(IdDef().asArray("5"), QList<qint64>());
    EXPECT_EQ(IdDef().asArray(5), QList<qint64>{5});
    EXPECT_EQ(ids->asArray(jv(R"([1, null, "2", 3])")), (QList<qint64>{1, 3}));
    // Reads the value under companyId with the inner shape. It needs an object, so a bare list
    // gives nothing, even though the inner shape alone could read it.
    const ExtractMapDef companies(QStringLiteral("companyId"), ids);
    EXPECT_EQ(companies.asArray(jv("[4]")), QList<qint64>());
    EXPECT_TRUE(companies.asPlain(jv("[4]")).isNull());
    EXPECT_EQ(companies.asArray(jv(R"({"companyId": [4, "x"]})")), QList<qint64>{4});
    // Departments may be stored as an object with an id or as a bare id, and one list can mix the
    // two: 9 comes from the object and 3 from the number.
    EXPECT_EQ(ProviderAndServiceControlValueGetter::singleServiceDataDef()->asArray(
                      jv(R"([{"id": 9}, 3, {"id": "x"}, "4"])")),
              (QList<qint64>{9, 3}));
}

TEST(ControlValueGetters, ContractorAndDepartmentShapes)
{
    // The configuration decides how the value is read, so each row pairs a configuration with a
    // value that suits it.
    struct Case
    {
        const char *config;
        const char *value;
        QList<qint64> providers;
        QList<qint64> services;
    };
    // With companies and departments enabled the value is an object with one list for each, so 4
    // is a provider and 9 a service. With companies alone a single 4 is a provider and there are
    // no services; with departments alone the list holds services and there are no providers.
    const Case cases[] = {
            {R"({"entreprises": true, "services": true})",
             R"({"companyId": [4], "serviceId": [{"id": 9}]})",
             {4},
             {9}},
            {R"({"entreprises": true, "multipleSelection": true})", "[4, 5]", {4, 5}, {4, 5}},
            {R"({"entreprises": true})", "4", {4}, {}},
            {R"({"services": true})", R"([{"id": 9}])", {}, {9}},
    };
    const Process p = process(1, {});
    for (const Case &c : cases) {
        const auto g = ControlValueGetterFactory::create(
                p, control(1, "prestataire_simple_picker", config(c.config)), jv(c.value));
        // Holds for the departments-only row too, which yields no provider: the flag speaks of the
        // kind of element, not of the ids found.
        EXPECT_TRUE(g->isProviderGettable());
        EXPECT_EQ(g->getProviderIds(), c.providers) << c.value;
        EXPECT_EQ(g->getServiceIds(), c.services) << c.value;
    }
}

TEST(ControlValueGetters, PeopleOfPickersPointersAndTabs)
{
    Process p = process(1, {});
    // Pointer 9 leads to picker 8, and both are found through the references because the process
    // has no steps.
    p.references = QList<Metric>{
            control(8, "prestataire_simple_picker", config(R"({"entreprises": true})")),
            control(9, "pointer_field", config(R"({"targetId": 8})"))};

    const auto single = ControlValueGetterFactory::create(
            p, control(1, "my_company_employee_simple_picker"), 7);
    EXPECT_EQ(single->getUserIds(), QList<qint64>{7});
    // The same type code reads a list once multipleSelection is set, so the choice depends on the
    // configuration as well as on the type.
    const auto multiple
            = ControlValueGetterFactory::create(p,
                                                control(1, "my_company_employee_simple_picker",
                                                        config(R"({"multipleSelection": true})")),
                                                jv("[7, 8]"));
    EXPECT_EQ(multiple->getUserIds(), (QList<qint64>{7, 8}));

    // Pointer 2 leads to 9 and from there to 8. The pointers are followed to the end for the
    // shape, while the value stays the 4 passed in for element 2.
    const auto chained = ControlValueGetterFactory::create(
            p, control(2, "pointer_field", config(R"({"targetId": 9})")), 4);
    EXPECT_TRUE(chained->isProviderGettable());
    EXPECT_EQ(chained->getProviderIds(), QList<qint64>{4});

    // When the target cannot be found a getter is still returned. It yields no ids and reports
    // neither kind, so callers can use it without a null check.
    const auto lost = ControlValueGetterFactory::create(
            p, control(2, "pointer_field", config(R"({"targetId": 99})")), 4);
    EXPECT_TRUE(lost->getProviderIds().isEmpty());
    EXPECT_TRUE(lost->getUserIds().isEmpty());
    EXPECT_FALSE(lost->isUserGettable() || lost->isProviderGettable());

    // The container's value carries its own type. Target 7 is a user for "personal"; with
    // "provider" the same id must not be taken for a user.
    const Metric container = control(3, "prestataire_container");
    EXPECT_EQ(ControlValueGetterFactory::create(p, container,
                                                jv(R"({"type": "personal", "targetId": 7})"))
                      ->getUserIds(),
              QList<qint64>{7});
    EXPECT_TRUE(ControlValueGetterFactory::create(p, container,
                                                  jv(R"({"type": "provider", "targetId": 7})"))
                        ->getUserIds()
                        .isEmpty());
}

class EquipmentDetailsGetter : public StoreFixture
{ };

TEST_F(EquipmentDetailsGetter, ReadsTheCustomTextAsItsMappedType)
{
    Setting s = SettingBox::defaultSetting();
    EquipmentCustomNameSetting names;
    // The settings give the free text fields of an equipment their meaning: the first holds people
    // and the second companies. The stored values are just numbers, so without this mapping they
    // could not be told apart.
    names.typeText1.dataType = QStringLiteral("personal");
    names.typeText2.dataType = QStringLiteral("company");
    s.equipmentCustomName = names;
    SettingBox::instance().put(s);

    Equipment e = withId<Equipment>(12);
    General g;
    EquipmentCustomText t1;
    t1.value = jv("[7, 8]");
    g.customText1 = t1;
    EquipmentCustomText t2;
    t2.value = jv("[4]");
    g.customText2 = t2;
    e.general = g;
    EquipmentBox::instance().add(e);
    // The getter reaches the equipment through the process: picker 1 holds 12, which is looked up
    // in the box filled above.
    const Process p = process(1, {step(1, 1, {control(1, "equipment_picker")})},
                              jsonObject(R"({"1": 12})"));

    // Builds a details element that shows the given record. Its own value is null, so any ids
    // returned must come from the equipment.
    auto details = [&](const char *record) {
        return ControlValueGetterFactory::create(
                p,
                control(2, "details_installations",
                        config((QByteArray(R"({"parametresCible": [")") + record + "\"]}")
                                       .constData())),
                {});
    };
    // Text 1 is mapped to people, so 7 and 8 are users and not providers; text 2 works the other
    // way round.
    EXPECT_EQ(details("text1")->getUserIds(), (QList<qint64>{7, 8}));
    EXPECT_TRUE(details("text1")->getProviderIds().isEmpty());
    EXPECT_EQ(details("text2")->getProviderIds(), QList<qint64>{4});
    EXPECT_TRUE(details("text2")->getUserIds().isEmpty());
    // Text 5 is given neither a type nor a value here, and yields no ids of either kind.
    EXPECT_TRUE(details("text5")->getUserIds().isEmpty());
    EXPECT_TRUE(details("text5")->getProviderIds().isEmpty());
}

TEST(NominativeSignature, DesignatedElementAndItsTabs)
{
    // The signature names element 30 as the one that designates its signers.
    const Metric signature = control(50, "signature_field", config(R"({"nominatifMetric": 30})"));
    const QList<Metric> previous{control(30, "my_company_employee_simple_picker"),
                                 control(40, "prestataire_container")};
    // Element 30 has no value at the top level. It is filled in inside the tabs of container 40,
    // so the search has to go into them. The single picker accepts the 7 of the first tab, while
    // the list in the second tab adds nobody.
    const ValueMap raw = jsonObject(R"({"40": {"p1": {"30": 7}, "p2": {"30": [8]}}})");

    EXPECT_EQ(Value(getNominatedProvider(signature, previous, raw, std::nullopt, nullptr)),
              jv(R"({"providerIds": [], "personnelIds": [7], "serviceIds": []})"));
    EXPECT_EQ(getNominatifMetricType(signature, previous, std::nullopt),
              "my_company_employee_simple_picker");

    // A signature that designates no element still gets the three lists, all empty, so the shape
    // of the result stays the same; the type is absent rather than an empty text.
    const Metric anonymous = control(51, "signature_field");
    EXPECT_EQ(Value(getNominatedProvider(anonymous, {control(30, "short_text")}, raw, std::nullopt,
                                         nullptr)),
              jv(R"({"providerIds": [], "personnelIds": [], "serviceIds": []})"));
    EXPECT_EQ(getNominatifMetricType(anonymous, previous, std::nullopt), std::nullopt);
}

TEST(NominativeSignature, PointerDesignatesItsTargetsTypeAndReferenceDataFillsIn)
{
    const Metric signature = control(50, "signature_field", config(R"({"nominatifMetric": 30})"));
    // The designated element is a pointer, so its type says nothing about who signs. The type and
    // the configuration of target 8, found in the references, are used instead.
    const QList<Metric> previous{control(30, "pointer_field", config(R"({"targetId": 8})"))};
    const QList<Metric> refs{control(8, "prestataire_simple_picker",
                                     config(R"({"entreprises": true, "services": true})"))};
    // Stored under 30, the pointer's id, and not under its target's.
    const ValueMap refData
            = jsonObject(R"({"30": {"companyId": [4, 5], "serviceId": [{"id": 9}]}})");

    EXPECT_EQ(getNominatifMetricType(signature, previous, refs), "prestataire_simple_picker");
    // The raw data is empty, so the value comes from the reference data. Read with the target's
    // shape, companyId gives providers 4 and 5 and the object in serviceId gives service 9.
    EXPECT_EQ(Value(getNominatedProvider(signature, previous, {}, refs, &refData)),
              jv(R"({"providerIds": [4, 5], "personnelIds": [], "serviceIds": [9]})"));
}

} // namespace
