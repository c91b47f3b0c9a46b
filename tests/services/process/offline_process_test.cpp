/*
 * Checks what happens when a process is created, or one of its steps validated, without a server.
 * The tests put workflows, processes or equipment into box singletons, call ProcessService with
 * boxes taken from a registry over the same store, and look at the returned values. Creation and
 * validation also leave a record in an OfflineQueue, which is read back by its key: the local
 * process id for a creation, a text built from process, step, tab and action for a validation.
 * Whatever a call looks up must be stored before it. Display conditions need no store and are
 * tested without the fixture.
 */
#include "services/process/process_service.h"
#include "services/process/process_validate_service.h"

#include "core/registry.h"
#include "process_fixture.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/box_registry.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

class OfflineProcess : public StoreFixture
{
protected:
    void SetUp() override
    {
        // The base class has to run first, because provideBoxes dereferences the store on the next
        // line.
        StoreFixture::SetUp();
        provideBoxes(boxes, *store);
    }

    // The braces fill the struct by position, so the order has to follow its members. The inner
    // group of three becomes the tabs member that statusBoxes() takes over.
    ProcessCreationBoxes creationBoxes()
    {
        return {boxes.get<WorkflowBox>(),
                boxes.get<ProcessBox>(),
                boxes.get<ActivityInstanceBox>(),
                boxes.get<EquipmentBox>(),
                {boxes.get<UserBox>(), boxes.get<ProviderBox>(), boxes.get<ServiceBox>()}};
    }
    ProcessStatusBoxes statusBoxes() { return {boxes.get<WorkflowBox>(), creationBoxes().tabs}; }

    // 10:59 local time.
    FixedClock m_clock{QDateTime(QDate(2025, 3, 14), QTime(10, 59))};
    // The box classes over the test's store.
    Registry boxes;
};

// Step 41 depends on step 40: it is displayed only while element 12, a short text of the first
// step, holds "C". Element 11 is automatic, and elements 13 and 14 can be filled from captures.
Workflow model(qint64 id)
{
    Workflow w;
    w.id = id;
    w.libelle = QStringLiteral("Permis");
    w.etapes = {step(40, 1,
                     {control(11, "date_field", config(R"({"automatique": true})")),
                      control(12, "short_text"), control(13, "equipment_picker"),
                      control(14, "releves_picker")}),
                step(41, 2, {control(20, "short_text")},
                     jv(R"({"displayCondition": {"id": 12, "condition": "C"}})"))};
    return w;
}

// The process goes in under MapKey(id), the same key the table test uses to remove it again.
void storeProcess(qint64 id, qint64 workflowId, const char *number)
{
    Process p = process(id, {});
    p.workflow.id = workflowId;
    p.number = QString::fromLatin1(number);
    ProcessBox::instance().put(MapKey(id), p);
}

} // namespace

TEST_F(OfflineProcess, FirstProcessIsQueuedUnderItsLocalId)
{
    // The model must be in its box before the call, which finds it through processModeleId 5.
    WorkflowBox::instance().addAll({model(5)});
    ValueMap map = jsonObject(R"({"tableauId": 3, "processModeleId": 5, "dateDebut": "2025-03-14",
                                  "createDate": "14/03/25 08:15", "origin": ""})");
    const std::optional<Process> p = ProcessService::createProcess(
            creationBoxes(), map, user(7, "Dupont", "Jean"), m_clock, {});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, 1);
    EXPECT_EQ(p->number, QStringLiteral("1"));
    EXPECT_EQ(p->pageId, 3);
    EXPECT_EQ(p->startDate, QStringLiteral("2025-03-14"));
    EXPECT_FALSE(p->trackId);
    EXPECT_EQ(p->userCreated->id, 7);
    // Only the date part of createDate reaches the automatic date element; the time 08:15 is
    // dropped.
    EXPECT_EQ(p->rawData.value("11"), Value("14/03/25"));
    ASSERT_EQ(p->processDetails.size(), 2);
    EXPECT_EQ(p->processDetails[0].id, 99); // minute 59 + step 40
    EXPECT_EQ(p->processDetails[0].isValid, false);
    EXPECT_EQ(p->processDetails[1].indice, 2);
    EXPECT_EQ(p->processDetails[1].hidden, true); // element 12 holds nothing

    // The box was empty, so the new process got local id 1, and the creation is queued under that
    // same id.
    const auto queued = offline::OfflineQueue(offline::kCreationBox).get(MapKey(1));
    ASSERT_TRUE(queued);
    map.insert("processId", 1);
    // Each creation carries a key of its own, so that a server can tell a repeat.
    EXPECT_EQ(queued->value("creationKey").toText().size(), 36);
    // The key differs for each creation and cannot be written into the expectation, so it is
    // copied from the record. The comparison then shows that the queue holds the request plus
    // processId and creationKey, and nothing else.
    map.insert("creationKey", queued->value("creationKey"));
    EXPECT_EQ(*queued, map);
}

// Both functions return the next value to use, not the highest one stored. The id is the highest
// stored id plus 1000, whatever its model (1500 gives 2500), or 1 for an empty box. The number is
// the highest one among processes of the given workflow plus 1: with "3" for model 5 and "4" for
// model 9, model 5 gets "4".
TEST_F(OfflineProcess, LocalIdAndNumberTable)
{
    struct Case
    {
        const char *name;
        QList<std::tuple<qint64, qint64, const char *>> stored; // id, workflow, number
        qint64 id;
        const char *number;
    };
    const QList<Case> cases = {
            {"empty box", {}, 1, "1"},
            {"ids 7 and 1500", {{7, 5, "3"}, {1500, 9, "4"}}, 2500, "4"},
            {"numbers compared as whole numbers", {{1, 5, "9"}, {2, 5, "10"}}, 1002, "11"},
            {"only other models", {{1, 9, "8"}}, 1001, "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[id, wf, n] : c.stored)
            storeProcess(id, wf, n);
        EXPECT_EQ(ProcessService::maxId(boxes.get<ProcessBox>()), c.id);
        EXPECT_EQ(ProcessService::maxNumber(boxes.get<ProcessBox>(), 5),
                  QString::fromLatin1(c.number));
        // All cases share one store. Left in place, id 1500 of the second case would turn the 1002
        // expected by the third into 2500.
        for (const auto &[id, wf, n] : c.stored)
            ProcessBox::instance().remove(MapKey(id));
    }
}

// Model 77 is not stored, so creation returns nothing and must not leave a record in the queue
// either.
TEST_F(OfflineProcess, UnknownModelWritesNothing)
{
    EXPECT_FALSE(ProcessService::createProcess(
            creationBoxes(), jsonObject(R"({"processModeleId": 77})"), std::nullopt, m_clock, {}));
    EXPECT_TRUE(offline::OfflineQueue(offline::kCreationBox).isEmpty());
}

// The equipment id of the captures goes to picker 13. Summary 14 starts with the equipment's name,
// followed by "releve : value" pairs joined by a slash; list values are joined by commas, and the
// empty value of "N" is left out.
TEST_F(OfflineProcess, CapturesFillEquipmentAndSummary)
{
    Equipment e;
    e.id = 5;
    e.name = QStringLiteral("Pompe");
    EquipmentBox::instance().put(MapKey(5), e);
    const ValueMap map = jsonObject(R"({"captures": [
        {"refer_equipement_id": 5, "releve": "P", "value": 3},
        {"refer_equipement_id": 5, "releve": "E", "value": ["A", "B"]},
        {"refer_equipement_id": 5, "releve": "N", "value": ""}]})");
    const ValueMap values = ProcessService::fillInputRelation(boxes.get<ActivityInstanceBox>(),
                                                              boxes.get<EquipmentBox>(), 1,
                                                              model(5).etapes, {}, map, {});
    EXPECT_EQ(values.value("13"), Value(5));
    EXPECT_EQ(values.value("14"), Value("Pompe: P : 3/E : A, B"));
    EXPECT_TRUE(values.value("11").isNull()); // no createDate
}

// A step marked isGammeDeReleves has an activity instance made for it through the callback. The
// instance is stored under its own id, and the step's element receives that id.
TEST_F(OfflineProcess, ReadingRoutineStepGetsItsInstance)
{
    const QList<ProcessStep> steps
            = {step(40, 1, {control(50, "etape_gamme_releves")},
                    jv(R"({"isGammeDeReleves": true, "gammeActivityId": 8})"))};
    QList<std::tuple<qint64, std::optional<qint64>, qint64, qint64>> calls;
    // Stands in for the real maker: it records its arguments, so that their order can be checked,
    // and answers with the fixed id 900.
    const ActivityInstanceMaker maker = [&](qint64 a, std::optional<qint64> m, qint64 p,
                                            qint64 s) -> std::optional<ActivityInstance> {
        calls.append({a, m, p, s});
        ActivityInstance i;
        i.id = 900;
        i.activityId = a;
        return i;
    };
    const ValueMap values = ProcessService::fillInputRelation(
            boxes.get<ActivityInstanceBox>(), boxes.get<EquipmentBox>(), 1, steps, {}, {}, maker);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0],
              std::make_tuple(qint64(8), std::optional<qint64>(50), qint64(1), qint64(40)));
    // The element's value is a map from step id to instance id, here 40 to 900, not the bare
    // instance id.
    EXPECT_EQ(values.value("50")["40"], Value(900));
    EXPECT_TRUE(ActivityInstanceBox::instance().get(MapKey(900)));
}

// Steps and elements treat lists differently. The value ["B", "C"] satisfies the step's condition
// "C" because the list contains it, but leaves the element hidden, since that one wants the value
// itself to be "C". An empty "affichees" list sets no condition, so that element stays visible in
// each case.
TEST(OfflineProcessSteps, DisplayConditionsTable)
{
    const ProcessStep guarded
            = step(41, 2, {}, jv(R"({"displayCondition": {"id": 12, "condition": "C"}})"));
    const Metric element
            = control(30, "short_text",
                      config(R"({"affichageCondition": {"cible": 12, "affichees": ["C"]}})"));
    const Metric always = control(
            31, "short_text", config(R"({"affichageCondition": {"cible": 12, "affichees": []}})"));
    ProcessStep withElements = step(42, 3, {element, always});
    struct Case
    {
        const char *value;
        bool stepHidden;
        bool elementHidden;
    };
    const QList<Case> cases = {
            {"null", true, true},
            {R"("D")", true, true},
            {R"("C")", false, false},
            {R"(["B", "C"])", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        ValueMap values;
        values.insert("12", jv(c.value));
        const auto out = ProcessService::updateProcessSteps({guarded, withElements}, values);
        EXPECT_EQ(out[0].hidden, c.stepHidden);
        EXPECT_EQ((*out[1].metrics)[0].hidden, c.elementHidden);
        EXPECT_EQ((*out[1].metrics)[1].hidden, false);
    }
}

TEST_F(OfflineProcess, ValidationQueuesAndMarksTheStep)
{
    // Step 40 is split into provider tabs and closes only when none of them is open; step 41
    // closes with a single validation.
    Process p = process(2500, {step(40, 1, {}, jv(R"({"isPrestataire": true})")), step(41, 2, {})});
    ProcessDetail d40;
    d40.etape = p.processSteps[0];
    d40.isValid = false;
    ProcessDetail d41;
    d41.etape = p.processSteps[1];
    d41.isValid = false;
    p.processDetails = {d40, d41};

    ProviderService p7;
    p7.id = QStringLiteral("p7");
    p7.type = QStringLiteral("personal");
    // The cases with a tab validate p7, so whether step 40 closes depends on the state of p9
    // alone.
    const QList<ValueMap> tabs = {jsonObject(R"({"id": "p7"})"), jsonObject(R"({"id": "p9"})")};
    const ValueMap p9Done
            = jsonObject(R"({"tab": {"id": "p9"}, "etapeId": 40, "obsolete": false})");
    const ValueMap p9Obsolete
            = jsonObject(R"({"tab": {"id": "p9"}, "etapeId": 40, "obsolete": true})");

    struct Case
    {
        const char *name;
        std::optional<ValueMap> prior;
        qint64 stepId;
        bool withTab;
        bool valid;
        const char *key;
    };
    const QList<Case> cases = {
            {"last open tab closes the step", p9Done, 40, true, true, "2500-40-p7-validated"},
            {"another tab still open", std::nullopt, 40, true, false, "2500-40-p7-validated"},
            {"obsolete entry counts as open", p9Obsolete, 40, true, false, "2500-40-p7-validated"},
            {"ordinary step", std::nullopt, 41, false, true, "2500-41-validated"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a copy, so state entries do not build up from one to the next. The
        // queue is not reset, and the first three cases share one key.
        Process open = p;
        open.etatEtapes = c.prior ? ValueList{Value(*c.prior)} : ValueList{};
        OfflineValidationFrame frame{open, c.withTab ? std::optional(p7) : std::nullopt, tabs};
        ValueMap body;
        body.insert("id", 2500);
        body.insert("stepId", c.stepId);
        body.insert("tab", c.withTab ? Value(p7.toJson()) : Value());
        const std::optional<Process> out
                = ProcessService::validateProcess(statusBoxes(), frame, body);
        ASSERT_TRUE(out);
        const qsizetype idx = c.stepId == 40 ? 0 : 1;
        EXPECT_EQ(out->processDetails[idx].isValid, c.valid);
        // A validation with a tab adds one entry and keeps the earlier ones, obsolete or not: one
        // prior entry gives two.
        EXPECT_EQ(out->etatEtapes->size(), (c.prior ? 1 : 0) + (c.withTab ? 1 : 0));
        const auto queued = offline::OfflineQueue(offline::kActionBox).get(MapKey(c.key));
        ASSERT_TRUE(queued);
        EXPECT_EQ(queued->value("actionType"), Value("validated"));
        if (c.valid) {
            EXPECT_EQ(ProcessValidateService::onStep(*out, p.processSteps[idx]).size(), 1);
        }
    }
    // Twice the same step: one record.
    ValueMap body;
    body.insert("id", 2500);
    body.insert("stepId", 41);
    ProcessService::validateProcess(statusBoxes(), {p, std::nullopt, {}}, body);
    // This frame has no process, yet the repeat must not add a second record for the step.
    ProcessService::validateProcess(statusBoxes(), {std::nullopt, std::nullopt, {}}, body);
    // Two keys remain from the whole test: 2500-40-p7-validated and 2500-41-validated.
    EXPECT_EQ(offline::OfflineQueue(offline::kActionBox).entries().size(), 2);
}
