#include "services/process/process_step_multiple_service.h"
#include "storages/access_boxes.h"
#include "storages/organisation_boxes.h"

#include "services/process/process_fixture.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Users 7 and 8... only 7 stored; contractors 3, 4 and 9; departments 9 and 3.
class StepStore : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        UserBox::instance().add(user(7, "Durand", "Marie"));
        QList<Provider> providers;
        for (qint64 id : {3, 4, 9}) {
            Provider p = withId<Provider>(id);
            p.libelle = QStringLiteral("Entreprise %1").arg(id);
            providers.append(p);
        }
        ProviderBox::instance().addAll(providers);
        QList<Service> services;
        for (qint64 id : {9, 3}) {
            Service s = withId<Service>(id);
            s.libelle = QStringLiteral("Service %1").arg(id);
            services.append(s);
        }
        ServiceBox::instance().addAll(services);
    }
};

// Each tab as "id|targetId|label|type".
QStringList tabsOf(const ProcessStep &s, const char *values, const MetricsById &elements = {})
{
    QStringList out;
    for (const ValueMap &t :
         ProcessStepMultipleService::getStepMultiple(s, jsonObject(values), elements))
        out.append(QStringList{t.value("id").textForm(), t.value("targetId").textForm(),
                               t.value("label").textForm(), t.value("type").textForm()}
                           .join('|'));
    return out;
}

ProcessStep multiStep(const char *config)
{
    return step(1, 1, {}, jv(config));
}

using MultiTabSteps = StepStore;

TEST_F(MultiTabSteps, OnlyAMultiTabStepHasTabs)
{
    EXPECT_FALSE(ProcessStepMultipleService::isMultipleStep(nullptr));
    const ProcessStep plain = multiStep(R"({"personnelControlIds": [10]})");
    EXPECT_FALSE(ProcessStepMultipleService::isMultipleStep(&plain));
    EXPECT_TRUE(tabsOf(plain, R"({"10": 7})").isEmpty());
    EXPECT_TRUE(tabsOf(multiStep(R"({"isPrestataire": false, "personnelControlIds": [10]})"),
                       R"({"10": 7})")
                        .isEmpty());
    const ProcessStep listed = multiStep(R"([{"isPrestataire": true}])");
    EXPECT_TRUE(ProcessStepMultipleService::isMultipleStep(&listed));
}

TEST_F(MultiTabSteps, TabsBySource)
{
    struct Case
    {
        const char *config;
        const char *values;
        QStringList tabs;
    };
    const Case cases[] = {
            {R"({"isPrestataire": true, "personnelControlIds": [10]})",
             R"({"10": 7})",
             {"p7|7|Durand Marie|personal"}},
            {R"({"isPrestataire": true, "personnelControlIds": ["10"]})",
             R"({"10": [7, 8]})",
             {"p7|7|Durand Marie|personal"}},
            // The first non-empty setting decides, even when it yields nothing.
            {R"({"isPrestataire": true, "personnelControlIds": [10], "prestataireId": [20]})",
             R"({"10": "", "20": 3})",
             {}},
            {R"({"isPrestataire": true, "personnelControlIds": [], "prestataireId": [20]})",
             R"({"20": {"companyId": [3, 4], "serviceId": [{"id": 9}]}})",
             {"3|3|Entreprise 3|provider", "4|4|Entreprise 4|provider", "s9|9|Service 9|service"}},
            {R"({"isPrestataire": true, "prestataireId": [20]})",
             R"({"20": {"id": 3, "serviceId": [{"id": 9}]}})",
             {"s3|3|Service 3|service"}},
            {R"({"isPrestataire": true, "serviceControllerIds": [21, 22]})",
             R"({"21": [9, {"id": 3}], "22": {"serviceId": [{"id": 404}]}})",
             {"s9|9|Service 9|service", "s3|3|Service 3|service"}},
            {R"({"isPrestataire": true, "listControl": [30, 31]})",
             R"({"30": "", "31": "A;B;C"})",
             {"A|A|A|list", "B|B|B|list", "C|C|C|list"}},
            {R"({"isPrestataire": true, "listControl": [31]})",
             R"({"31": "A;"})",
             {"A|A|A|list", "|||list"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tabsOf(multiStep(c.config), c.values), c.tabs) << c.config << " " << c.values;
}

TEST_F(MultiTabSteps, TableColumnGivesContractorThenDepartmentTabsOfTheSameIds)
{
    const MetricsById elements = groupData({control(
            40, "tableau",
            config(R"({"tableau": [{"id": 5, "nom": "Entreprise", "taille": {"id": 1}, "champ": {
                "ui_control_code": "prestataire_simple_picker", "value": "",
                "propertyValues": {"entreprises": true, "services": true}}}]})"))});
    const ProcessStep s = multiStep(
            R"({"isPrestataire": true, "tableauIds": [{"metriqueId": "40", "tableauChampId": "5"}]})");

    EXPECT_EQ(tabsOf(s,
                     R"({"40": {"tableau": [{"5": {"companyId": [3], "serviceId": [{"id": 9}]}},
                                            {"5": ""}, {"6": 4}]}})",
                     elements),
              (QStringList{"3|3|Entreprise 3|provider", "9|9|Entreprise 9|provider",
                           "s3|3|Service 3|service", "s9|9|Service 9|service"}));
    EXPECT_TRUE(tabsOf(s, R"({"40": {"tableau": []}})", elements).isEmpty());
    EXPECT_TRUE(tabsOf(s, R"({"40": {"tableau": [{"5": 3}]}})", {}).isEmpty())
            << "no column definition";
}

} // namespace
