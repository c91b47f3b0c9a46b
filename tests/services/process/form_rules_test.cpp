#include "services/process/form_utils.h"
#include "services/process/process_data_service.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"

#include "services/process/process_fixture.h"

#include <gtest/gtest.h>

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
    for (const Case &c : cases)
        EXPECT_EQ(getFirstMetricData(jsonObject(c.process)), QString::fromUtf8(c.expected))
                << c.process;
}

TEST(GroupControls, LeavesOutButtonsAndLetsReferencesReplace)
{
    Process p = process(1,
                        {step(1, 1, {control(1, "short_text"), control(2, "button")}),
                         step(2, 2, {control(3, "coche"), control(1, "long_text")})});
    p.references = QList<Metric>{control(3, "date_field"), control(9, "button")};

    const MetricsById g = groupControls(p);
    QList<qint64> ids;
    for (const Metric &m : g)
        ids.append(m.id);
    EXPECT_EQ(ids, (QList<qint64>{1, 3}));
    EXPECT_EQ(g.find(1)->dataType, "long_text");
    EXPECT_EQ(g.find(3)->dataType, "date_field");
    EXPECT_EQ(g.find(2), nullptr);
}

struct RecordingField : FormFieldAccess
{
    QList<std::optional<QString>> changes;
    void didChange(const std::optional<QString> &text) override { changes.append(text); }
};

struct RecordingForm : FormAccess
{
    QMap<QString, RecordingField> fields;
    FormFieldAccess *field(const QString &name) override
    {
        auto it = fields.find(name);
        return it == fields.end() ? nullptr : &*it;
    }
};

TEST(FormFields, PickedValuesAreWrittenAsText)
{
    RecordingField f;
    didChangeFormField(f, jv("[]"), true);
    didChangeFormField(f, jv("[1, 2]"), true);
    didChangeFormField(f, {}, false);
    didChangeFormField(f, 12, false);
    EXPECT_EQ(f.changes, (QList<std::optional<QString>>{std::nullopt, "[1,2]", "", "12"}));
}

TEST(FormFields, ResetClearsOnlyTheSignatureFieldsOfTheStep)
{
    Metric sig = control(5, "signature_field");
    sig.key = QStringLiteral("5");
    Metric text = control(6, "short_text");
    text.key = QStringLiteral("6");
    Metric otherStep = control(7, "signature_field");
    otherStep.key = QStringLiteral("7");
    const QMap<qint64, QList<Metric>> elements{{2, {sig, text}}, {3, {otherStep}}};

    RecordingForm form;
    form.fields["5"];
    form.fields["6"];
    form.fields["7"];
    resetBuilderField(2, elements, &form, true, 3);
    EXPECT_EQ(form.fields["5"].changes, (QList<std::optional<QString>>{std::nullopt}));
    EXPECT_TRUE(form.fields["6"].changes.isEmpty());
    EXPECT_TRUE(form.fields["7"].changes.isEmpty());

    resetBuilderField(9, elements, &form);
    resetBuilderField(2, elements, nullptr);
    EXPECT_EQ(form.fields["5"].changes.size(), 1);
}

TEST(FormFields, RequiredValidatorOnlyForATrueFlag)
{
    EXPECT_FALSE(requiredValidator(false));
    EXPECT_FALSE(requiredValidator(std::nullopt));
    const std::optional<FieldValidator> v = requiredValidator(true);
    ASSERT_TRUE(v);
    for (const Value &bad : {Value(), Value("  "), Value(""), jv("[]"), jv("{}")})
        EXPECT_EQ((*v)(bad), "Champ obligatoire") << bad.textForm().toStdString();
    for (const Value &good : {Value("x"), Value(0), jv("[1]"), Value(false)})
        EXPECT_EQ((*v)(good), std::nullopt) << good.textForm().toStdString();
}

// ---- process data lookups ----

class ProcessDataLookups : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        QList<Provider> providers;
        for (qint64 id : {3, 4, 5}) {
            Provider p = withId<Provider>(id);
            p.libelle = QStringLiteral("Entreprise %1").arg(id);
            providers.append(p);
        }
        ProviderBox::instance().addAll(providers);
        QList<ModeOperatoire> modes;
        for (qint64 id : {70, 71, 72})
            modes.append(withId<ModeOperatoire>(id));
        ModeOperatoireBox::instance().addAll(modes);
    }

    static QList<qint64> ids(const auto &records)
    {
        QList<qint64> out;
        for (const auto &r : records)
            out.append(r.id);
        return out;
    }
};

TEST_F(ProcessDataLookups, ContractorsAreNamedOnceAndOnlyByTheirTab)
{
    const MetricsById elements = groupData(
            {control(1, "prestataire_simple_picker", config(R"({"entreprises": true})")),
             control(2, "prestataire_simple_picker", config(R"({"entreprises": true})")),
             control(3, "prestataire_simple_picker", config(R"({"entreprises": true})")),
             control(4, "prestataire_simple_picker")});
    const ValueMap raw = jsonObject(
            R"({"1": {"companyId": [3, 4]}, "2": 4, "3": {"companyId": ""}, "4": [5]})");

    EXPECT_EQ(ProcessDataService::getValuesByDataType(raw, elements), jv("[3, 4, 5]").toList());
    EXPECT_EQ(ids(ProcessDataService::getProviders(raw, elements, std::nullopt)),
              (QList<qint64>{3, 4, 5}));

    ProviderService tab;
    tab.type = QStringLiteral("provider");
    tab.targetId = 5;
    EXPECT_EQ(ids(ProcessDataService::getProviders(raw, elements, tab)), QList<qint64>{5});
    EXPECT_TRUE(ProcessDataService::getProviders({}, elements, std::nullopt).isEmpty());
}

TEST_F(ProcessDataLookups, ProviderIdsOfOneValue)
{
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
    const ValueMap raw = jsonObject(R"({"1": [3, 4], "2": [{"id": 99}],
        "3": {"3": {"2": [{"id": 70}]}, "4": {"2": [{"id": 71}, {"id": 404}]}}})");

    EXPECT_EQ(ids(ProcessDataService::getModeOperators(raw, elements, std::nullopt)),
              (QList<qint64>{70, 71}));
    ProviderService tab;
    tab.type = QStringLiteral("provider");
    tab.targetId = 4;
    EXPECT_EQ(ids(ProcessDataService::getModeOperators(raw, elements, tab)), QList<qint64>{71});

    // Without a container value the mode element's own choice counts; unknown modes are left out.
    const ValueMap noContainer = jsonObject(R"({"2": [{"id": 72}, {"id": 404}]})");
    EXPECT_EQ(ids(ProcessDataService::getModeOperators(noContainer, elements, std::nullopt)),
              QList<qint64>{72});

    const MetricsById noModeElement = groupData({control(3, "prestataire_container")});
    EXPECT_TRUE(ProcessDataService::getModeOperators(raw, noModeElement, std::nullopt).isEmpty());
}

TEST_F(ProcessDataLookups, GlobalEquipmentAndArticleNeedOneId)
{
    Equipment e = withId<Equipment>(12);
    e.name = QStringLiteral("Pompe");
    EquipmentBox::instance().add(e);
    Process p = process(
            1, {step(1, 1, {control(1, "equipment_picker"), control(2, "article_picker")})},
            jsonObject(R"({"1": 12, "2": 30})"));

    ASSERT_TRUE(ProcessDataService::getGlobalEquipment(p));
    EXPECT_EQ(ProcessDataService::getGlobalEquipment(p)->name, "Pompe");
    EXPECT_EQ(ProcessDataService::getGlobalArticleValuId(p), 30);

    p.rawData = jsonObject(R"({"1": [12], "2": "30"})");
    EXPECT_EQ(ProcessDataService::getGlobalEquipment(p), std::nullopt);
    EXPECT_EQ(ProcessDataService::getGlobalArticleValuId(p), std::nullopt);
    p.rawData = jsonObject(R"({"1": 13})");
    EXPECT_EQ(ProcessDataService::getGlobalEquipment(p), std::nullopt);
}

} // namespace
