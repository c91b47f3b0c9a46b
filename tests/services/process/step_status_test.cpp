/*
 * Checks the tabs that a multi-tab step is split into, the status and colour of a process, and the
 * conditions that hide a step. A first fixture fills the boxes with a user, contractors and
 * departments; a second one adds a stored process model. The tabs come first because the status of
 * a multi-tab provision step is worked out tab by tab. The last test runs a whole process through
 * the display service, where status, colour and display values come together.
 */
#include "core/registry.h"
#include "services/process/process_status_service.h"
#include "services/process/process_step_multiple_service.h"
#include "storages/access_boxes.h"
#include "storages/box_registry.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"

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
        // Must run first: the next line hands the store prepared here to the boxes.
        StoreFixture::SetUp();
        provideBoxes(boxes, *store);
        boxes.get<UserBox>().add(user(7, "Durand", "Marie"));
        QList<Provider> providers;
        // Ids 3 and 9 exist both as contractors and as departments, while 4 is only a contractor.
        // The tests use this overlap to see which box an id was looked up in.
        for (qint64 id : {3, 4, 9}) {
            Provider p = withId<Provider>(id);
            p.libelle = QStringLiteral("Entreprise %1").arg(id);
            providers.append(p);
        }
        boxes.get<ProviderBox>().addAll(providers);
        QList<Service> services;
        for (qint64 id : {9, 3}) {
            Service s = withId<Service>(id);
            s.libelle = QStringLiteral("Service %1").arg(id);
            services.append(s);
        }
        boxes.get<ServiceBox>().addAll(services);
    }

    // Reads from the registry, so it can only be called once SetUp has provided the boxes.
    StepTabBoxes tabBoxes()
    {
        return {boxes.get<UserBox>(), boxes.get<ProviderBox>(), boxes.get<ServiceBox>()};
    }
    ProcessStatusBoxes statusBoxes() { return {boxes.get<WorkflowBox>(), tabBoxes()}; }

    // Each tab as "id|targetId|label|type".
    QStringList tabsOf(const ProcessStep &s, const char *values, const MetricsById &elements = {})
    {
        QStringList out;
        // Joining the four fields lets one comparison cover the content and the order of the tabs.
        // Person 7 becomes "p7|7|Durand Marie|personal". The prefix in the tab id, p for a person
        // and s for a department, keeps department 3 apart from contractor 3.
        for (const ValueMap &t : ProcessStepMultipleService::getStepMultiple(
                     tabBoxes(), s, jsonObject(values), elements))
            out.append(QStringList{t.value("id").textForm(), t.value("targetId").textForm(),
                                   t.value("label").textForm(), t.value("type").textForm()}
                               .join('|'));
        return out;
    }

    // The box classes over the test's store.
    Registry boxes;
};

// The settings may be an object or a list, so they are parsed as a plain value.
ProcessStep multiStep(const char *config)
{
    return step(1, 1, {}, jv(config));
}

using MultiTabSteps = StepStore;

// Naming the controls is not enough: without isPrestataire, or with it false, the step has no tabs
// even though element 10 holds the stored user 7.
TEST_F(MultiTabSteps, OnlyAMultiTabStepHasTabs)
{
    EXPECT_FALSE(ProcessStepMultipleService::isMultipleStep(nullptr));
    const ProcessStep plain = multiStep(R"({"personnelControlIds": [10]})");
    EXPECT_FALSE(ProcessStepMultipleService::isMultipleStep(&plain));
    EXPECT_TRUE(tabsOf(plain, R"({"10": 7})").isEmpty());
    EXPECT_TRUE(tabsOf(multiStep(R"({"isPrestataire": false, "personnelControlIds": [10]})"),
                       R"({"10": 7})")
                        .isEmpty());
    // Settings wrapped in a list count as well.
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
    // Element ids may be numbers or texts. A target that is not stored, such as user 8 or
    // department 404, gives no tab. Under prestataireId, a value with its own id is read as that
    // department, so id 3 wins over the serviceId list beside it. With listControl, an empty
    // element is passed over for the next one, and "A;" gives a second tab with an empty name.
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

// The cells of column 5 give the ids 3 and 9; the empty cell and the row that has only column 6
// add nothing. Both ids are then looked up among the contractors and again among the departments,
// whichever key they came from. That makes four tabs, since both ids are stored on both sides.
TEST_F(MultiTabSteps, TableColumnGivesContractorThenDepartmentTabsOfTheSameIds)
{
    const MetricsById elements = groupData({control(
            40, "tableau",
            config(R"({"tableau": [{"id": 5, "nom": "Entreprise", "taille": {"id": 1}, "champ": {
                "ui_control_code": "prestataire_simple_picker", "value": "",
                "propertyValues": {"entreprises": true, "services": true}}}]})"))});
    // The table and its column are named by texts here, but must still match the numeric ids 40
    // and 5.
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

// ---- step status, colours and display conditions ----

ProcessDetail record(qint64 stepId, bool valid)
{
    ProcessDetail d;
    d.isValid = valid;
    // The step gets ordre 0 rather than its place in the model, so a record can't be matched to
    // its step by position.
    d.etape = step(stepId, 0, {});
    return d;
}

// Adds a stored model with steps 11, 12 and 13, which the processes built by standing belong to.
class StepStatus : public StepStore
{
protected:
    void SetUp() override
    {
        StepStore::SetUp();
        // Must equal the workflow id that the fixture's process builder sets; otherwise the
        // processes would count as having no stored model.
        model.id = 1;
        model.libelle = QStringLiteral("Permis");
        model.etapes = {step(11, 1, {}), step(12, 2, {}), step(13, 3, {})};
        // The model is written through instance() but read through the registry, so both must lead
        // to the same stored data.
        WorkflowBox::instance().addAll({model});
    }

    // A process of the stored model whose third step shows only when element 5 holds "oui".
    Process standing(QList<ProcessDetail> details, const char *raw = "{}")
    {
        // The display condition sits on the process's own third step; the stored model's step 13
        // has no settings.
        Process p = process(
                1,
                {step(11, 1, {control(5, "coche")}), step(12, 2, {}),
                 step(13, 3, {}, jv(R"({"display": true, "id": 5, "condition": "oui"})"))},
                jsonObject(raw));
        p.processDetails = std::move(details);
        return p;
    }

    // Kept as a member so that a test can store altered copies of it.
    Workflow model;
};

// A process under way has id 0 and the name of the step it has reached; a closed one has id -1.
// With steps 11 and 12 validated, "oui" in element 5 shows step 13, so the process stands there.
// With "non" that step is hidden and nothing is left to do, so the process is closed despite the
// invalid record of step 13.
TEST_F(StepStatus, WhereTheProcessStands)
{
    struct Case
    {
        QList<ProcessDetail> details;
        const char *raw;
        qint64 number;
        const char *label;
    };
    const Case cases[] = {
            {{}, "{}", 0, "step 11"},
            {{record(11, false)}, "{}", 0, "step 11"},
            {{record(11, true), record(12, true), record(13, false)},
             R"({"5": "oui"})",
             0,
             "step 13"},
            {{record(11, true), record(12, true), record(13, true)},
             R"({"5": "oui"})",
             -1,
             "Clôturé"},
            // Two valid records of one step count it once: the process looks further.
            {{record(11, true), record(11, true)}, "{}", 0, "step 12"},
            // Every step after the last validated one is hidden.
            {{record(11, true), record(12, true), record(13, false)},
             R"({"5": ["non"]})",
             -1,
             "Clôturé"},
    };
    for (const Case &c : cases) {
        const ProcessReturnStatus s
                = ProcessStatusService::getStatus(statusBoxes(), standing(c.details, c.raw));
        EXPECT_EQ(s.id, c.number) << c.label;
        EXPECT_EQ(s.label, QString::fromUtf8(c.label));
    }
    // Element 5 has no value here, so step 13 is hidden. The whole status is compared, not just
    // its id and label.
    const ProcessReturnStatus closed = ProcessStatusService::getStatus(
            statusBoxes(), standing({record(11, true), record(12, true), record(13, true)}));
    EXPECT_EQ(closed, ProcessReturnStatus::closed());

    Process unknownModel = standing({});
    // No model is stored under 99. The process then counts as closed, but its colour is the
    // default one, not the grey that the closed label gives with a stored model.
    unknownModel.workflow.id = 99;
    EXPECT_EQ(ProcessStatusService::getStatus(statusBoxes(), unknownModel),
              ProcessReturnStatus::closed());
    EXPECT_EQ(ProcessColorService::getColorWithStatus(boxes.get<WorkflowBox>(), unknownModel,
                                                      ProcessReturnStatus::closed()),
              "#054E72");
}

TEST_F(StepStatus, OrdinaryStepCarriesItsColourAndLanguages)
{
    // The step passed in has a colour and languages that the process's own step 12 lacks, so the
    // status must come from the argument. Without a colour in its settings the step falls back to
    // the default.
    const ProcessReturnStatus s = ProcessStatusService::getStepStatus(
            tabBoxes(), standing({}),
            step(12, 2, {}, jv(R"({"color": "#112233", "language": {"en": "Two"}})")));
    EXPECT_EQ(s.id, 0);
    EXPECT_EQ(s.color, "#112233");
    EXPECT_EQ(s.ordre, 2);
    EXPECT_EQ(s.language, jsonObject(R"({"en": "Two"})"));
    EXPECT_EQ(s.tabs, std::nullopt);
    EXPECT_EQ(ProcessStatusService::getStepStatus(tabBoxes(), standing({}), step(12, 2, {})).color,
              "#054E72");
}

// MD moves the provision to state 2. RE moves it on to state 3 only if restitution is on and MD is
// set too, so RE with MD false stays at state 1. The colour comes from the etats entry named after
// the number, for instance Etat3 for state 3. There is no Etat2 here, so state 2 has no colour at
// all instead of the default.
TEST_F(StepStatus, ProvisionStates)
{
    struct Case
    {
        const char *restitution;
        const char *value;
        qint64 number;
        const char *label;
        std::optional<QString> color;
    };
    const Case cases[] = {
            {"false", "{}", 1, " Prêt à délivrer", "#111111"},
            {"false", R"({"MD": true, "RE": true})", 2, "Délivré", std::nullopt},
            {"true", R"({"MD": true})", 2, "Délivré", std::nullopt},
            {"true", R"({"MD": true, "RE": true})", 3, "Restitué", "#333333"},
            {"true", R"({"MD": false, "RE": true})", 1, " Prêt à délivrer", "#111111"},
    };
    for (const Case &c : cases) {
        // The placeholder stands outside quotes, so restitution becomes a JSON boolean and not a
        // text. The bytes behind constData live until the end of this declaration, long enough for
        // config to parse them.
        const Metric provision
                = control(6, "provision",
                          config(QStringLiteral(R"({"restitution": %1, "etats": [{"name": "Etat1",
                    "color": "#111111"}, {"name": "Etat3", "color": "#333333"}]})")
                                         .arg(c.restitution)
                                         .toUtf8()
                                         .constData()));
        Process p = standing({});
        p.rawData.insert("6", jv(c.value));
        const ProcessReturnStatus s
                = ProcessStatusService::getStepStatus(tabBoxes(), p, step(12, 2, {provision}));
        EXPECT_EQ(s.id, c.number) << c.value;
        EXPECT_EQ(s.label, QString::fromUtf8(c.label)) << c.value;
        EXPECT_EQ(s.color, c.color) << c.value;
    }
}

// Contractor 3 has MD and RE set and reaches state 3; contractor 4 has MD false and stays at state
// 1. Id 3 is also a department, whose tab has no values of its own and so is at state 1 too. The
// step shows the lowest of these states, 1, not that of the first tab.
TEST_F(StepStatus, MultiTabProvisionStepShowsItsLeastAdvancedTab)
{
    const Metric provision = control(6, "provision", config(R"({"restitution": true})"));
    const ProcessStep s = step(12, 2,
                               {control(10, "my_company_employee_multiple_picker"),
                                control(30, "prestataire_container"), provision},
                               jv(R"({"isPrestataire": true, "prestataireId": [10]})"));
    Process p = standing({});
    // Index 1 is step 12 of the process, replaced so that the process and the step passed to
    // getStepStatus agree.
    p.processSteps[1] = s;
    // Element 30 holds the values per tab: first the tab's id, then the element's id.
    p.rawData = jsonObject(R"({"10": [3, 4],
        "30": {"3": {"6": {"MD": true, "RE": true}}, "4": {"6": {"MD": false}}}})");

    const ProcessReturnStatus status = ProcessStatusService::getStepStatus(tabBoxes(), p, s);
    EXPECT_EQ(status.id, 1);
    EXPECT_EQ(status.label, " Prêt à délivrer");
    // Stops the test here when there are no tabs, because the next check dereferences the
    // optional.
    ASSERT_TRUE(status.tabs);
    EXPECT_EQ(*status.tabs,
              (QList<TabStatus>{TabStatus{3, 3, "Restitué", 3, "provider"},
                                TabStatus{1, 1, " Prêt à délivrer", 4, "provider"},
                                TabStatus{1, 1, " Prêt à délivrer", 3, "service"}}))
            << "contractor tabs, then the department tabs of the same element";
}

// The colours are tried in a fixed order: the grey of a closed label, the step's colour if the
// model allows it, the colour in the values, the process's own colour, then the creator's or the
// model's depending on isUserColor. Once a source is chosen by a setting, it does not fall
// through: a step or a creator without a colour gives the default.
TEST_F(StepStatus, ProcessColourRules)
{
    ProcessReturnStatus atStep;
    atStep.label = QStringLiteral("step 12");
    atStep.color = QStringLiteral("#AAAAAA");
    ProcessReturnStatus noColour = atStep;
    noColour.color.reset();
    // Keeps the step's colour #AAAAAA, so the grey expected for it can only come from the label.
    ProcessReturnStatus closedLabel = atStep;
    closedLabel.label = QStringLiteral("Clôturé");

    struct Case
    {
        const char *what;
        const char *modelConfig;
        std::optional<bool> isUserColor;
        std::optional<QString> modelColor;
        const char *raw;
        std::optional<QString> own;
        std::optional<QString> creator;
        ProcessReturnStatus status;
        const char *expected;
    };
    const Case cases[] = {
            {"closed label", "{}", {}, {}, "{}", {}, {}, closedLabel, "#D8D8D8"},
            {"step colour",
             R"({"color": {"canModifyColorAtStep": true}})",
             {},
             {},
             R"({"color": "#000001"})",
             {},
             {},
             atStep,
             "#AAAAAA"},
            {"step without colour",
             R"({"color": {"canModifyColorAtStep": true}})",
             {},
             {},
             "{}",
             {},
             {},
             noColour,
             "#054E72"},
            {"value map",
             "{}",
             {},
             "#000003",
             R"({"color": "#000001"})",
             "#000002",
             {},
             atStep,
             "#000001"},
            {"own colour", "{}", {}, "#000003", "{}", "#000002", {}, atStep, "#000002"},
            {"model colour", "{}", false, "#000003", "{}", {}, "#000004", atStep, "#000003"},
            {"model without colour", "{}", {}, {}, "{}", {}, {}, atStep, "#054E72"},
            {"creator colour", "{}", true, "#000003", "{}", {}, "#000004", atStep, "#000004"},
            {"creator without colour", "{}", true, "#000003", "{}", {}, {}, atStep, "#054E72"},
    };
    for (const Case &c : cases) {
        // The copy keeps id 1, so storing it must replace the model of the previous row; otherwise
        // a row would be judged by older settings.
        Workflow m = model;
        m.config = jsonObject(c.modelConfig);
        m.isUserColor = c.isUserColor;
        m.color = c.modelColor;
        WorkflowBox::instance().addAll({m});
        Process p = standing({}, c.raw);
        p.color = c.own;
        // Without a creator colour the process gets no creator at all, so that row covers a
        // missing user.
        if (c.creator) {
            User u = user(3, "Durand", "Marie");
            u.color = c.creator;
            p.userCreated = u;
        }
        EXPECT_EQ(ProcessColorService::getColorWithStatus(boxes.get<WorkflowBox>(), p, c.status),
                  c.expected)
                << c.what;
    }
}

// With display false the step is shown, even if the element named does not exist. With display
// true, an unknown element hides it, and so does the coche element 5 when its value is missing or
// different. For options, the condition is an option's name while the value is keyed by option id:
// {"8": true} matches "Gants", {"9": true} is the other option. The short text without a value
// does not hide the step.
TEST_F(StepStatus, DisplayConditions)
{
    struct Case
    {
        const char *condition;
        const char *raw;
        bool hidden;
    };
    const Case cases[] = {
            {R"({"display": false, "id": 99})", "{}", false},
            {R"({"display": true, "id": 99, "condition": "oui"})", "{}", true},
            {R"({"display": true, "id": 5, "condition": "oui"})", R"({"5": "oui"})", false},
            {R"({"display": true, "id": 5, "condition": "oui"})", R"({"5": ["non"]})", true},
            {R"({"display": true, "id": 5, "condition": "oui"})", "{}", true},
            {R"({"display": true, "id": 7, "condition": "Gants"})", R"({"7": {"8": true}})", false},
            {R"({"display": true, "id": 7, "condition": "Gants"})", R"({"7": {"9": true}})", true},
            {R"({"display": true, "id": 20, "condition": "x"})", "{}", false},
    };
    Metric gants = control(8, nullptr);
    gants.name = QStringLiteral("Gants");
    // The parent id ties the option to element 7, which is how its name can be found from that
    // element.
    gants.parentId = 7;
    Metric casque = control(9, nullptr);
    casque.name = QStringLiteral("Casque");
    casque.parentId = 7;
    for (const Case &c : cases) {
        Process p = standing({}, c.raw);
        // Added to a process rebuilt for each row, so the elements do not pile up.
        p.processSteps[0].metrics->append(
                {control(7, "checkbox_with_options"), gants, casque, control(20, "short_text")});
        // The step under test carries the row's condition; the process's own step 13 keeps its
        // condition on element 5.
        EXPECT_EQ(ProcessStepCondition::isHiddenStep(boxes.get<WorkflowBox>(), p,
                                                     step(13, 3, {}, jv(c.condition))),
                  c.hidden)
                << c.condition << " " << c.raw;
    }
    // With a stored model, the missing element 99 would hide the step. Without one, the step stays
    // visible.
    Process unknownModel = standing({});
    unknownModel.workflow.id = 99;
    EXPECT_FALSE(ProcessStepCondition::isHiddenStep(
            boxes.get<WorkflowBox>(), unknownModel,
            step(13, 3, {}, jv(R"({"display": true, "id": 99})"))));
}

// The list derives every process it loads; one bad date text must not fail the derivation.
TEST_F(StepStatus, DerivedProcessGetsStatusColourAndDisplayValues)
{
    // Step 12 has a record, but an invalid one, so the process still stands at that step.
    Process p = standing({record(11, true), record(12, false)}, R"({"5": "x"})");
    p.updatedAt = QStringLiteral("pas une date");
    // Already there before the derivation, which must keep it while adding the value of element 5.
    p.rawDataDetail = jsonObject(R"({"lastDateModifyAt": ["20240101000000"]})");

    // Declared outside the macro, because a variable declared within its statement would not be
    // visible to the checks below.
    Process d;
    ASSERT_NO_THROW(d = p.derived(ProcessDisplayService(statusBoxes())));
    EXPECT_EQ(d.status, "step 12");
    // Neither the model, the process nor its values set a colour, so the default one is expected.
    EXPECT_EQ(d.color, "#054E72");
    EXPECT_EQ(d.rawDataDetail.value("5"), Value("x"));
    EXPECT_EQ(d.rawDataDetail.value("lastDateModifyAt"), jv(R"(["20240101000000"])"));
}

} // namespace
