/*
 * Tests how the process form creates child processes and assigns parents, with the server
 * reachable and without it. The fixture opens process 500 on board 9; a test then adds events to
 * the bloc, settles, and compares the published states, the requests received and what the local
 * stores and offline queues hold. Loading comes first and going offline after it, as the events
 * work on the open process and on candidates already loaded. Stores and queues last for the whole
 * test, so loops over several cases remove what a case left behind.
 */
#include "process_form_fixture.h"

#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_replay_service.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"

#include <functional>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// A process of level 2 on board 9 under parent 4, with two parent assignment elements: 70 asks
// for processes of model 3 standing at step 40 or 41, 71 names no steps; 72 is a plain text.
const char *kProcess = R"({
  "id": 500, "nomCourt": "Pompe", "version": 4, "pageId": 9, "niveau": 2, "parentId": 4,
  "processModele": {"id": 3, "libelle": "Intervention"},
  "etapes": [
    {"id": 40, "nom": "Constat", "ordre": 1, "metriques": [
      {"id": 70, "nom": "Parents", "dataType": "affectation_workflow", "idx": 0,
       "propertyValues": {"workflowId": 3, "stepIds": [40, 41]}},
      {"id": 71, "nom": "Autres", "dataType": "affectation_workflow", "idx": 1,
       "propertyValues": {"workflowId": 3, "stepIds": []}},
      {"id": 72, "nom": "Remarque", "dataType": "short_text", "idx": 2}]}],
  "rawData": {}
})";

// Candidate 12 comes before 13, an order the assignment tests rely on.
const char *kCandidates = R"([
  {"id": 12, "nomCourt": "P-12", "processModele": {"id": 3, "libelle": "Intervention"}},
  {"id": 13, "nomCourt": "P-13", "processModele": {"id": 3, "libelle": "Intervention"}}
])";

// The model of the children, as stored for offline work.
const char *kChildModel = R"({
  "id": 3, "libelle": "Intervention",
  "etapes": {"60": {"id": 60, "nom": "Demande", "ordre": 1, "metriques": [
    {"id": 80, "nom": "Note", "dataType": "short_text", "idx": 0}]}}
})";

// The text must be a JSON object, as the result is used as a map.
ValueMap jm(const char *text)
{
    return parseJson(QByteArray(text)).toMap();
}

// Keeps the order of the list, so comparisons check the order of the processes too.
QList<qint64> idsOf(const QList<Process> &processes)
{
    QList<qint64> out;
    for (const Process &p : processes)
        out.append(p.id);
    return out;
}

// Every test begins online with a fixed clock and working answers for loading, creating, listing
// and assigning. A test that needs another outcome routes the same path again, which replaces the
// answer.
class ProcessFormChildrenTest : public ProcessFormTest
{
public:
    void SetUp() override
    {
        // The base set-up comes first, since the client, server and clock used below belong to it.
        ProcessFormTest::SetUp();
        pointClientAt(client, server.baseUrl());
        // A local evening late in February: the child starts on the device's date.
        clock.set(QDateTime(QDate(2024, 2, 29), QTime(23, 30)));
        server.route("GET", "/api/v3/process/get/500", FakeAnswer::json(QByteArray(kProcess)));
        server.route("GET", "/api/etape/get_log/500/40", FakeAnswer::json(QByteArray("[]")));
        // The created child names board 2 and no parent, so a test can tell what the form fills in
        // from what the server said.
        server.route("POST", "/api/process/create",
                     FakeAnswer::json(QByteArray(
                             R"({"id": 800, "nomCourt": "Enfant", "pageId": 2,
                                 "processModele": {"id": 3, "libelle": "Intervention"}})")));
        server.route("GET", "/api/processes", FakeAnswer::json(QByteArray(kCandidates)));
        // By default the answer puts the open process 500 under 12, whatever was sent.
        answerAssignments(R"([
          {"id": 12, "processModele": {"id": 3, "libelle": "Intervention"}},
          {"id": 500, "parentId": 12, "processModele": {"id": 3, "libelle": "Intervention"}}
        ])");
    }

    void answerAssignments(const char *answer)
    {
        server.route("POST", "/api/process/assign_parents", FakeAnswer::json(QByteArray(answer)));
    }

    // Forgets the requests and states of the load, so that counts made afterwards cover only the
    // event under test. A failed assertion here leaves this helper only, not the test that called
    // it.
    void loadOpen()
    {
        load(500, 9);
        ASSERT_TRUE(state().process);
        server.clearRequests();
        published.clear();
    }

    // Needs the process open and the server reachable. Element 70 is the one with steps, so it is
    // the one that gets candidates.
    void loadCandidates()
    {
        bloc->add(ProcessParentGetEvent{70});
        settle();
        ASSERT_EQ(state().parentProcesses.value(70).size(), 2);
        server.clearRequests();
        published.clear();
    }

    // Only the address changes: the open process, its candidates and the server's routes stay, and
    // pointing the client back at the server ends the outage.
    void goOffline() { client.setBaseUrl(unreachableBaseUrl()); }

    // The server takes a save's value map.
    void answerSaves()
    {
        // Answers with the process as first loaded but with the values just received, so the form
        // finds its own values in the reply to a save.
        server.route("PUT", "/api/v3/process/update", [](const RecordedRequest &r) {
            ValueMap process = jm(kProcess);
            process.insert("rawData", parseJson(r.body).toMap().value("rawData"));
            return FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
        });
    }

    // A plain text: only the form's delayed save sends it.
    void typeRemark()
    {
        // Settling applies the change to the form but sends nothing yet, which leaves a text
        // waiting to be saved.
        bloc->add(ProcessValueChangeEvent{72, Value("joint changé"), std::nullopt,
                                          QStringLiteral("short_text")});
        settle();
    }

    // One status per state published since the last clear. Comparing the whole list also catches a
    // state too many.
    QList<StatusEnum> statuses() const
    {
        QList<StatusEnum> out;
        for (const ProcessFormulaState &s : published)
            out.append(s.status);
        return out;
    }

    // The one request the server received, checked for its method and path.
    RecordedRequest onlyRequest(const char *method, const char *path) const
    {
        const QList<RecordedRequest> &all = server.requests();
        if (all.size() != 1) {
            // Fatal assertions need a function that returns nothing, so a wrong count is recorded
            // as a failure and an empty request is returned.
            ADD_FAILURE() << "expected one request, got " << all.size();
            return {};
        }
        EXPECT_EQ(all[0].method, QByteArray(method));
        EXPECT_EQ(all[0].path, QString::fromLatin1(path));
        return all[0];
    }
};

} // namespace

TEST_F(ProcessFormChildrenTest, ACreatedChildIsSentStoredAndOpened)
{
    // The event's values are, in order, the model, the captures, the origin, the route to open,
    // the parent and the equipment.
    struct Case
    {
        const char *name;
        bool withOpenProcess;
        SubProcessCreateEvent event;
        const char *body;
        // Empty when the child is to have no parent.
        std::optional<qint64> storedParent;
    };
    // The child's level is one more than that of the open process, 2 + 1 = 3, and 1 when none is
    // open. A parent named by the event, 77, wins over the open process; without one the parent is
    // 500.
    const Case cases[] = {
            {"workflow button naming a parent",
             true,
             {3, std::nullopt, QString(), QStringLiteral("linkWorkflow"), 77, std::nullopt},
             R"({"new_process":{"tableauId":9,"description":"","processModeleId":3,)"
             R"("color":"#0478B2","dateDebut":"2024-02-29","dateFin":null,"origin":"",)"
             R"("commentaire":"","niveau":3,"idx":0},"captures":null,"parent_id":77})",
             77},
            {"equipment tree",
             true,
             {3, ValueList{ValueMap{{"refer_equipement_id", 7}}}, QStringLiteral("journal"),
              std::nullopt, std::nullopt, 5},
             R"({"defaultValue":{"equipmentId":5},"new_process":{"tableauId":9,"description":"",)"
             R"("processModeleId":3,"color":"#0478B2","dateDebut":"2024-02-29","dateFin":null,)"
             R"("origin":"journal","commentaire":"","niveau":3,"idx":0},)"
             R"("captures":[{"refer_equipement_id":7}],"parent_id":500})",
             500},
            {"no process open",
             false,
             {3, std::nullopt, QString(), QStringLiteral("linkWorkflow"), std::nullopt,
              std::nullopt},
             R"({"new_process":{"tableauId":null,"description":"","processModeleId":3,)"
             R"("color":"#0478B2","dateDebut":"2024-02-29","dateFin":null,"origin":"",)"
             R"("commentaire":"","niveau":1,"idx":0},"captures":null,"parent_id":null})",
             std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bloc->add(ProcessResetEvent{});
        settle();
        // Removes the child of the case before, or the check on the store would pass without a new
        // one being stored.
        ProcessBox::instance().remove(MapKey(qint64(800)));
        if (c.withOpenProcess)
            loadOpen();
        // Clears again because the case without an open process skips loadOpen, and the reset may
        // have left states of its own.
        server.clearRequests();
        published.clear();

        bloc->add(c.event);
        settle();

        const RecordedRequest r = onlyRequest("POST", "/api/process/create");
        EXPECT_EQ(r.body, QByteArray(c.body));
        // Exactly two states: loading, then created.
        ASSERT_EQ(published.size(), 2u);
        EXPECT_EQ(published[0].status, StatusEnum::loading);
        // The route is not published with the loading state, as there is no child to open yet.
        EXPECT_EQ(published[0].route, QString());
        EXPECT_EQ(state().status, StatusEnum::created);
        EXPECT_EQ(state().subProcessId, 800);
        EXPECT_EQ(state().route, c.event.route.value_or(QString()));
        EXPECT_EQ(state().stepIndex, 0);
        const std::optional<Process> stored = ProcessBox::instance().get(MapKey(qint64(800)));
        ASSERT_TRUE(stored);
        // The answer names no parent, so the stored one comes from the event or from the open
        // process.
        EXPECT_EQ(stored->parentId, c.storedParent);
        // Board 9 of the open process replaces the 2 of the answer; with no process open, the 2
        // stays.
        EXPECT_EQ(stored->pageId, c.withOpenProcess ? std::optional<qint64>(9) : 2);
    }
}

TEST_F(ProcessFormChildrenTest, ATextTypedJustBeforeACreationIsSavedBeforeTheChildOpens)
{
    const SubProcessCreateEvent create{
            3, std::nullopt, QString(), QStringLiteral("linkWorkflow"), std::nullopt, std::nullopt};
    answerSaves();
    loadOpen();
    typeRemark();
    // No save event is added, so the save expected below can only come from the creation itself.
    bloc->add(create);
    settle();
    const QList<RecordedRequest> saves = server.requestsTo("/api/v3/process/update");
    ASSERT_EQ(saves.size(), 1) << "the text was left behind by the child";
    const ValueMap body = parseJson(saves[0].body).toMap();
    EXPECT_EQ(body.value("rawData")["72"], Value("joint changé"));
    // The save names step 40, the one the text element belongs to.
    EXPECT_EQ(body.value("stepId"), Value(40));
    EXPECT_EQ(server.requestsTo("/api/process/create").size(), 1);
    EXPECT_TRUE(statuses().contains(StatusEnum::created));
    EXPECT_EQ(state().subProcessId, 800);

    // Offline both wait on the device: the child to create and the parent's values.
    bloc->add(ProcessResetEvent{});
    loadOpen();
    // Offline the child is built from the stored model; without it the creation would fail and
    // nothing would be queued.
    WorkflowBox::instance().addAll({Workflow::fromJson(jm(kChildModel))});
    typeRemark();
    goOffline();
    bloc->add(create);
    settle();
    EXPECT_EQ(offline::OfflineQueue(offline::kCreationBox).entries().size(), 1);
    // The values wait under the key of the parent, 500, apart from the queue of creations.
    const std::optional<ValueMap> kept
            = offline::OfflineQueue(offline::kDataBox).get(MapKey(offline::dataKey(500)));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->value("rawData")["72"], Value("joint changé"));

    // Nothing changed: a creation saves nothing.
    pointClientAt(client, server.baseUrl());
    bloc->add(ProcessResetEvent{});
    loadOpen();
    bloc->add(create);
    settle();
    EXPECT_TRUE(server.requestsTo("/api/v3/process/update").isEmpty());
}

TEST_F(ProcessFormChildrenTest, ACreationTheServerRefusesOrAnswersEmptyEndsInErrorOpeningNothing)
{
    struct Case
    {
        const char *name;
        FakeAnswer answer;
        StatusEnum status;
    };
    // The last two answers are not refusals, but neither holds a process that could be opened.
    const Case cases[] = {
            {"refused", FakeAnswer::json(QByteArray(R"({"message":"non"})"), 500),
             StatusEnum::error},
            {"no body", FakeAnswer::empty(), StatusEnum::error},
            {"not a process", FakeAnswer::json(QByteArray("[1, 2]")), StatusEnum::error},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadOpen();
        server.route("POST", "/api/process/create", c.answer);
        bloc->add(SubProcessCreateEvent{3, std::nullopt, QString(), QStringLiteral("linkWorkflow"),
                                        77, std::nullopt});
        settle();
        EXPECT_EQ(state().status, c.status);
        EXPECT_FALSE(state().subProcessId);
        // The one process in the store is the open one, 500; a failed creation adds none.
        EXPECT_EQ(ProcessBox::instance().getProcessList().size(), 1);
        // The server was reached, so the creation is not kept for a later attempt as it would be
        // offline.
        EXPECT_TRUE(offline::OfflineQueue(offline::kCreationBox).isEmpty());
    }
}

TEST_F(ProcessFormChildrenTest, OfflineTheChildIsQueuedWithTheSendersOriginAndParent)
{
    struct Case
    {
        const char *name;
        SubProcessCreateEvent event;
        const char *map;
        qint64 parent;
    };
    // The queued map is flat: the fields sent under "new_process" when online stand beside the
    // parent and the captures. The id 1500 is the child's id on the device until the server gives
    // it another. In the second case equipment 7, the first captured, is taken over 5 from the
    // tree and over 8.
    const Case cases[] = {
            {"workflow button naming a parent",
             {3, std::nullopt, QString(), QStringLiteral("linkWorkflow"), 77, std::nullopt},
             R"({"tableauId":9,"processModeleId":3,"color":"#0478B2","dateDebut":"2024-02-29",)"
             R"("dateFin":null,"commentaire":"","idx":0,"origin":"","niveau":3,"parentId":77,)"
             R"("captures":null,"processId":1500})",
             77},
            // The captured equipment wins over the one the tree names.
            {"equipment tree",
             {3,
              ValueList{ValueMap{{"refer_equipement_id", 7}}, ValueMap{{"refer_equipement_id", 8}}},
              QStringLiteral("journal"), std::nullopt, std::nullopt, 5},
             R"({"defaultValue":{"equipmentId":7},"tableauId":9,"processModeleId":3,)"
             R"("color":"#0478B2","dateDebut":"2024-02-29","dateFin":null,"commentaire":"",)"
             R"("idx":0,"origin":"journal","niveau":3,"parentId":500,)"
             R"("captures":[{"refer_equipement_id":7},{"refer_equipement_id":8}],)"
             R"("processId":1500})",
             500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadOpen();
        WorkflowBox::instance().addAll({Workflow::fromJson(jm(kChildModel))});
        goOffline();
        bloc->add(c.event);
        settle();

        const offline::OfflineQueue queue(offline::kCreationBox);
        ASSERT_EQ(queue.entries().size(), 1);
        // The creation is filed under a key made from the child's id on the device.
        std::optional<ValueMap> queued = queue.get(MapKey(offline::creationKey(1500)));
        ASSERT_TRUE(queued);
        // Beside the fields given, a key that names this creation on every device.
        EXPECT_EQ(queued->value(offline::kCreationKeyField).toText().size(), 36);
        // Only the length of this key is checked; it is then taken out so that the rest of the map
        // can be compared exactly.
        queued->remove(offline::kCreationKeyField);
        EXPECT_EQ(toJson(Value(*queued)), QByteArray(c.map));

        // The form goes through the same states as online, so the child opens at once although
        // nothing was sent.
        EXPECT_EQ(statuses(), (QList<StatusEnum>{StatusEnum::loading, StatusEnum::created}));
        EXPECT_EQ(state().subProcessId, 1500);
        EXPECT_EQ(state().route, c.event.route.value_or(QString()));
        EXPECT_EQ(state().stepIndex, 0);
        const std::optional<Process> stored = ProcessBox::instance().get(MapKey(qint64(1500)));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->parentId, c.parent);
        // Board, parent and model come from the event and the open process, as there is no answer
        // to take them from.
        EXPECT_EQ(stored->pageId, 9);
        EXPECT_EQ(stored->workflow.id, 3);

        // Back online for the next case, and the child and its queue entry are removed, so that
        // the next one again gets the id 1500 and is the only entry.
        pointClientAt(client, server.baseUrl());
        bloc->add(ProcessResetEvent{});
        settle();
        ProcessBox::instance().remove(MapKey(qint64(1500)));
        offline::OfflineQueue(offline::kCreationBox).remove(MapKey(qint64(1500)));
    }
}

TEST_F(ProcessFormChildrenTest, OfflineWithoutTheStoredModelTheCreationFails)
{
    // Unlike the other offline tests, this one does not put the child's model in the store.
    loadOpen();
    goOffline();
    bloc->add(SubProcessCreateEvent{3, std::nullopt, QString(), QStringLiteral("linkWorkflow"), 77,
                                    std::nullopt});
    settle();
    EXPECT_EQ(statuses(), (QList<StatusEnum>{StatusEnum::loading, StatusEnum::error}));
    EXPECT_FALSE(state().subProcessId);
    EXPECT_TRUE(offline::OfflineQueue(offline::kCreationBox).isEmpty());
}

TEST_F(ProcessFormChildrenTest, OfflineWorkWhoseQueueWriteFailsIsAnErrorNotShownAsDone)
{
    struct Case
    {
        const char *name;
        // The box closed before the event, the one this kind of work is written to.
        const char *box;
        bool candidates;
        std::function<void(ProcessFormulaBloc &)> act;
    };
    const Case cases[] = {
            {"child creation", offline::kCreationBox, false,
             [](ProcessFormulaBloc &b) {
                 b.add(SubProcessCreateEvent{3, std::nullopt, QString(),
                                             QStringLiteral("linkWorkflow"), 77, std::nullopt});
             }},
            {"parent assignment", offline::kCacheBox, true,
             [](ProcessFormulaBloc &b) {
                 b.add(ProcessAssignEvent{70, ValueList{qint64(13)}});
             }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left the client offline, and both loads need the server.
        pointClientAt(client, server.baseUrl());
        loadOpen();
        if (c.candidates)
            loadCandidates();
        WorkflowBox::instance().addAll({Workflow::fromJson(jm(kChildModel))});
        goOffline();
        // Closing the box makes the write to it fail. It is done last, so that loading and storing
        // the model still work.
        boxStore().box(c.box).close();
        c.act(*bloc);
        settle();
        EXPECT_EQ(statuses(), (QList<StatusEnum>{StatusEnum::loading, StatusEnum::error}));
        EXPECT_FALSE(state().subProcessId);
        EXPECT_TRUE(state().assignedProcesses.isEmpty());
        // The parent is still 4, as loaded. An assignment that could not be kept must not show its
        // choice, 13.
        EXPECT_EQ(state().process->parentId, 4);
    }
}

TEST_F(ProcessFormChildrenTest, AChildCreatedOfflineReachesTheServerOnceUnderItsParent)
{
    loadOpen();
    WorkflowBox::instance().addAll({Workflow::fromJson(jm(kChildModel))});
    goOffline();
    bloc->add(SubProcessCreateEvent{3, std::nullopt, QString(), QStringLiteral("linkWorkflow"), 77,
                                    std::nullopt});
    settle();
    // The steps below replay this very child, so there is no point in going on without it.
    ASSERT_EQ(state().subProcessId, 1500);

    pointClientAt(client, server.baseUrl());
    server.clearRequests();
    // The replay uses another path than a direct creation, and its answer holds the process under
    // "content". The server's id, 901, differs from 1500 so that the exchange of ids can be seen.
    server.route("POST", "/api/v3/process/create",
                 FakeAnswer::json(QByteArray(R"({"content": {"id": 901, "parentId": 77,
                     "processModele": {"id": 3, "libelle": "Intervention"}}})")));
    ProcessReplayService replay(client, boxes.get<ProcessBox>(), boxes.get<ActivityInstanceBox>());
    const ProcessReplayResult first = runSync(replay.replay());
    // Run a second time to show that a creation already taken by the server has left the queue and
    // is not sent twice.
    const ProcessReplayResult second = runSync(replay.replay());

    EXPECT_EQ(first.status, StatusEnum::synced);
    // Links the id used on the device to the one the server gave.
    EXPECT_EQ(first.createdIds, (QMap<qint64, qint64>{{1500, 901}}));
    EXPECT_EQ(second.sent, 0);
    const QList<RecordedRequest> sent = server.requestsTo("/api/v3/process/create");
    ASSERT_EQ(sent.size(), 1);
    const ValueMap body = parseJson(sent[0].body).toMap();
    EXPECT_EQ(body.value("parentId"), Value(qint64(77)));
    // The request still carries the id from the device, next to the parent 77 chosen offline.
    EXPECT_EQ(body.value("processId"), Value(qint64(1500)));
    EXPECT_EQ(body.value("origin"), Value(""));
    EXPECT_TRUE(offline::OfflineQueue(offline::kCreationBox).isEmpty());
    // The store now holds the child under 901 and no longer under 1500, so it does not appear
    // twice.
    EXPECT_TRUE(ProcessBox::instance().get(MapKey(qint64(901))));
    EXPECT_FALSE(ProcessBox::instance().get(MapKey(qint64(1500))));
}

TEST_F(ProcessFormChildrenTest, ParentCandidatesAreAskedForOnceWithTheElementsQuery)
{
    loadOpen();
    bloc->add(ProcessParentGetEvent{70});
    settle();

    const RecordedRequest r = onlyRequest("GET", "/api/processes");
    // Board 9 is that of the form, and model 3 and the repeated stepIds come from element 70. The
    // open process excludes itself, as it cannot be its own parent.
    EXPECT_EQ(r.rawQuery,
              QByteArray("tableauId=9&workflowId=3&stepIds=40&stepIds=41"
                         "&excludeIds=500&offset=0&limit=50&useNameFromControl=1"));
    EXPECT_EQ(idsOf(state().parentProcesses.value(70)), (QList<qint64>{12, 13}));
    EXPECT_EQ(state().status, StatusEnum::success);

    // Loaded candidates, an element naming no steps and an unknown element ask for nothing.
    server.clearRequests();
    for (const qint64 element : {70, 71, 99})
        bloc->add(ProcessParentGetEvent{element});
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    // An element without steps gets no entry at all, not an empty list of candidates.
    EXPECT_FALSE(state().parentProcesses.contains(71));
}

TEST_F(ProcessFormChildrenTest, CandidatesComeFromTheStoreOfflineAndARefusalIsAnError)
{
    loadOpen();
    // Of model 3 at step "Constat" (40): 14 is a candidate; 15 stands at another step, 16
    // belongs to another model and 500 is the open process itself.
    for (const char *text :
         {R"({"id": 14, "nomCourt": "P-14", "status": {"desc": "Constat"},
              "processModele": {"id": 3, "libelle": "I"}, "etapes": [{"id": 40, "nom": "Constat", "ordre": 1}]})",
          R"({"id": 500, "nomCourt": "Pompe", "status": {"desc": "Constat"},
              "processModele": {"id": 3, "libelle": "I"}, "etapes": [{"id": 40, "nom": "Constat", "ordre": 1}]})",
          R"({"id": 15, "status": {"desc": "Clos"}, "processModele": {"id": 3, "libelle": "I"},
              "etapes": [{"id": 40, "nom": "Constat", "ordre": 1}]})",
          R"({"id": 16, "status": {"desc": "Constat"}, "processModele": {"id": 4, "libelle": "I"},
              "etapes": [{"id": 40, "nom": "Constat", "ordre": 1}]})"})
        ProcessBox::instance().add(Process::fromJson(jm(text)));
    goOffline();
    // Offline the choice is made on the device: the model must be 3, and the status text must be
    // the name of a step the element allows, here "Constat" for step 40.
    bloc->add(ProcessParentGetEvent{70});
    settle();
    EXPECT_EQ(idsOf(state().parentProcesses.value(70)), QList<qint64>{14});
    EXPECT_EQ(state().status, StatusEnum::success);

    pointClientAt(client, server.baseUrl());
    bloc->add(ProcessResetEvent{});
    loadOpen();
    // The server answers this time, so its refusal is shown and the stored processes do not stand
    // in for its list.
    server.route("GET", "/api/processes", FakeAnswer::json(QByteArray("{}"), 403));
    bloc->add(ProcessParentGetEvent{70});
    settle();
    EXPECT_EQ(state().status, StatusEnum::error);
    EXPECT_FALSE(state().parentProcesses.contains(70));
}

TEST_F(ProcessFormChildrenTest, AnAssignmentSendsTheChosenCandidatesInTheirOrder)
{
    struct Case
    {
        const char *name;
        // A single id, a list of ids, or null for no choice.
        Value chosen;
        QList<qint64> parents;
    };
    // Choosing 13 then 12 sends 12 then 13, the order of the candidates. An id that is no
    // candidate is left out, and the request still goes with an empty parent list.
    const Case cases[] = {
            {"one id", qint64(12), {12}},
            {"a list, in candidate order", ValueList{qint64(13), qint64(12)}, {12, 13}},
            {"an id of no candidate", qint64(99), {}},
            {"nothing", Value(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reopens the form so that each case starts from parent 4, not from the one the last case
        // assigned.
        bloc->add(ProcessResetEvent{});
        loadOpen();
        loadCandidates();
        const QList<Process> candidates = state().parentProcesses.value(70);
        ValueList parents;
        // Walks the candidates rather than the chosen ids, which gives the expected parents in
        // candidate order.
        for (const Process &p : candidates) {
            if (c.parents.contains(p.id))
                parents.append(p.toJson());
        }
        // Built before the event is added, because the process is sent as it stood before the
        // assignment, still with its old parent.
        const ValueMap expected{{"tableauId", 9},
                                {"parents", Value(parents)},
                                {"process", state().process->toJson()},
                                {"metricId", 70}};

        bloc->add(ProcessAssignEvent{70, c.chosen});
        settle();

        const RecordedRequest r = onlyRequest("POST", "/api/process/assign_parents");
        EXPECT_EQ(r.body, toJson(Value(expected)));
        EXPECT_EQ(statuses(), (QList<StatusEnum>{StatusEnum::loading, StatusEnum::assigned}));
        // The loading state must not show assigned processes yet.
        EXPECT_TRUE(published[0].assignedProcesses.isEmpty());
        EXPECT_EQ(idsOf(state().assignedProcesses), (QList<qint64>{12, 500}));
        // The parent is 12 in all four cases, even when nothing was chosen: it is read from the
        // answer, not from the choice.
        EXPECT_EQ(state().process->parentId, 12);
        const std::optional<Process> stored = ProcessBox::instance().get(MapKey(qint64(500)));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->parentId, 12);
        // The parent returned beside the open process is stored as well.
        EXPECT_TRUE(ProcessBox::instance().get(MapKey(qint64(12))));
    }
}

TEST_F(ProcessFormChildrenTest,
       TheAnswerDecidesTheParentAndWithoutCandidatesNothingIsSentAndItEndsInError)
{
    loadOpen();
    loadCandidates();
    // The answer does not hold the open process: it has no parent any more.
    answerAssignments(R"([{"id": 12, "processModele": {"id": 3, "libelle": "I"}}])");
    bloc->add(ProcessAssignEvent{70, qint64(12)});
    settle();
    EXPECT_EQ(state().status, StatusEnum::assigned);
    // Parent 12 was chosen and sent, yet the form ends without one, because the answer lacks
    // process 500.
    EXPECT_EQ(state().process->parentId, std::nullopt);

    // An element whose candidates were never loaded has nothing to send: it ends at once.
    server.clearRequests();
    published.clear();
    bloc->add(ProcessAssignEvent{71, qint64(12)});
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    // A single error state and no loading one before it, as no request is made.
    EXPECT_EQ(statuses(), QList<StatusEnum>{StatusEnum::error});

    server.route("POST", "/api/process/assign_parents",
                 FakeAnswer::json(QByteArray(R"({"message":"non"})"), 500));
    bloc->add(ProcessAssignEvent{70, qint64(12)});
    settle();
    EXPECT_EQ(state().status, StatusEnum::error);
    // A refused assignment is not put in the cache where offline ones wait.
    EXPECT_TRUE(offline::cacheValue(offline::kAssignmentsCacheKey).isNull());
}

TEST_F(ProcessFormChildrenTest, TheSaveAfterAnAssignmentSendsTheTextTypedJustBeforeIt)
{
    answerSaves();
    loadOpen();
    loadCandidates();
    // A text saves only with the form's delayed save; the parent picked before that is assigned.
    typeRemark();
    // Changing the value of a parent element is enough to assign the parent; no separate assign
    // event is added.
    bloc->add(ProcessValueChangeEvent{70, qint64(12), std::nullopt,
                                      QStringLiteral("affectation_workflow")});
    settle();
    ASSERT_EQ(state().status, StatusEnum::assigned);
    // The assignment sends only itself, so the text is still waiting at this point.
    ASSERT_TRUE(server.requestsTo("/api/v3/process/update").isEmpty());

    // Stands for the form's delayed save, added by hand so the test need not wait for it.
    bloc->add(ProcessUpdateEvent{false, std::nullopt});
    settle();
    const QList<RecordedRequest> saves = server.requestsTo("/api/v3/process/update");
    ASSERT_EQ(saves.size(), 1) << "the text waited for a save that never came";
    // Both the text and the chosen parent are in the one save: the assignment must not mark the
    // earlier text as saved.
    const ValueMap sent = parseJson(saves[0].body).toMap().value("rawData").toMap();
    EXPECT_EQ(sent.value("72"), Value("joint changé"));
    EXPECT_EQ(sent.value("70"), Value(qint64(12)));

    // Saved: the next delayed save has nothing to send.
    bloc->add(ProcessUpdateEvent{false, std::nullopt});
    settle();
    EXPECT_EQ(server.requestsTo("/api/v3/process/update").size(), 1);
}

TEST_F(ProcessFormChildrenTest, OfflineTheLastAssignmentOfAnElementWaitsInTheCache)
{
    loadOpen();
    loadCandidates();
    goOffline();
    bloc->add(ProcessAssignEvent{70, ValueList{qint64(13)}});
    settle();
    EXPECT_EQ(statuses(), (QList<StatusEnum>{StatusEnum::loading, StatusEnum::assigned}));
    // With no answer to read, the list is made on the device: the chosen candidate first, then the
    // open process.
    EXPECT_EQ(idsOf(state().assignedProcesses), (QList<qint64>{13, 500}));
    EXPECT_EQ(state().process->parentId, 13);
    EXPECT_EQ(ProcessBox::instance().get(MapKey(qint64(500)))->parentId, 13);

    // Taken between the two assignments: the second sends the process as the first left it, with
    // parent 13.
    const Value sentProcess = state().process->toJson();
    bloc->add(ProcessAssignEvent{70, qint64(12)});
    settle();
    const ValueMap cache = offline::cacheValue(offline::kAssignmentsCacheKey).toMap();
    // Both assignments concern process 500 and element 70 and so share one key; the second
    // replaces the first instead of adding to it.
    ASSERT_EQ(cache.size(), 1);
    // Candidate 12 is the first in the list, hence index 0 for the parents expected below.
    const ValueMap entry = cache.value(MapKey(offline::assignmentKey(500, 70))).toMap();
    EXPECT_EQ(entry,
              (ValueMap{{"tableauId", 9},
                        {"parents", ValueList{state().parentProcesses.value(70)[0].toJson()}},
                        {"process", sentProcess},
                        {"metricId", 70}}));
    EXPECT_EQ(state().process->parentId, 12);

    // Choosing none takes the parent away, in the store and on the form alike.
    bloc->add(ProcessAssignEvent{70, Value()});
    settle();
    EXPECT_EQ(idsOf(state().assignedProcesses), QList<qint64>{500});
    EXPECT_EQ(ProcessBox::instance().get(MapKey(qint64(500)))->parentId, std::nullopt);
    EXPECT_EQ(state().process->parentId, std::nullopt);
    // The entry stays under "500-70" with an empty parent list. Dropping it would lose the fact
    // that the parent was taken away.
    EXPECT_EQ(offline::cacheValue(offline::kAssignmentsCacheKey)[MapKey("500-70")]["parents"],
              Value(ValueList()));
}

TEST_F(ProcessFormChildrenTest, AnAnswerForAProcessTheFormLeftIsStoredButNotShown)
{
    loadOpen();
    loadCandidates();
    FakeAnswer slowChild = FakeAnswer::json(
            QByteArray(R"({"id": 800, "processModele": {"id": 3, "libelle": "Intervention"}})"));
    // The delay keeps this answer and the next under way until the form has been reset.
    slowChild.delayMs = 200;
    server.route("POST", "/api/process/create", slowChild);
    FakeAnswer slowParents = FakeAnswer::json(QByteArray(
            R"([{"id": 500, "parentId": 12, "processModele": {"id": 3, "libelle": "I"}}])"));
    slowParents.delayMs = 200;
    server.route("POST", "/api/process/assign_parents", slowParents);

    // The three events are added without settling in between; a settle before the reset would let
    // the answers reach the open form.
    bloc->add(SubProcessCreateEvent{3, std::nullopt, QString(), QStringLiteral("linkWorkflow"), 77,
                                    std::nullopt});
    bloc->add(ProcessAssignEvent{70, qint64(12)});
    bloc->add(ProcessResetEvent{});
    settle();

    // The late answers must neither fill the reset form nor give it their final status.
    EXPECT_FALSE(state().process);
    EXPECT_FALSE(state().subProcessId);
    EXPECT_TRUE(state().assignedProcesses.isEmpty());
    EXPECT_NE(state().status, StatusEnum::created);
    EXPECT_NE(state().status, StatusEnum::assigned);
    // The server did the work, so the store takes it in: child 800 gets parent 77 from the event,
    // as its answer names none, and 500 gets 12 from the answer.
    EXPECT_EQ(ProcessBox::instance().get(MapKey(qint64(800)))->parentId, 77);
    EXPECT_EQ(ProcessBox::instance().get(MapKey(qint64(500)))->parentId, 12);
}
