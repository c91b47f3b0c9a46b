// The equipment list holder: store-first loads, edits sent or kept queued inside the
// equipment, the replay of those queues through the one replay, and the changes the hub pushes.

#include "blocs/equipment/equipment_bloc.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_edit_queue.h"
#include "core/translation_service.h"
#include "equipment_fixture.h"
#include "models/process/metric.h"
#include "models/process/process.h"
#include "repositories/equipment_repository.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_queues.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"
#include "support/json_text.h"

#include <QJsonArray>
#include <QTest>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Runs the equipment list holder against a store in a temporary folder and a fake HTTP server, and
// checks what ends up in its state, in the store and on the wire. An edit enters as an event on
// the bloc, which either sends it or leaves it in the equipment's own action queue, and the replay
// later sends that queue through the same bloc. The server side records what it took in `applied`,
// so a test can compare queued keys with keys received. Events are handled asynchronously, so a
// test settles the bloc before it reads a result.
class EquipmentBlocTest : public EquipmentTest
{
protected:
    // The base setup comes first because the box needs the open store. The prefix route then gives
    // each test a server that takes edits, so a test only sets `fault` when it wants something
    // else.
    void SetUp() override
    {
        EquipmentTest::SetUp();
        makeBloc();
        server.routePrefix("PUT", "/api/v2/equipements/",
                           [this](const RecordedRequest &r) { return answerActions(r); });
    }
    // The bloc and the replay are drained and destroyed while the store, the client and the server
    // of the base class are still there for them.
    void TearDown() override
    {
        dropBloc();
        EquipmentTest::TearDown();
    }
    // Builds the box, the bloc and the replay on whatever store is open now, which is why
    // restart() can call it again after reopening. The replay starts in the session of user 3, the
    // author that the logout test comes back to.
    void makeBloc()
    {
        equipment = std::make_unique<EquipmentBox>(*store);
        // The last argument is how the bloc asks for a replay. Here it merely counts, so nothing
        // is replayed until a test calls sync() and the state before it can be checked.
        bloc = std::make_unique<EquipmentBloc>(repository, *equipment, clock,
                                               [this] { ++replayRequests; });
        replay = std::make_unique<offline::OfflineReplay>();
        // The queue is made from this very bloc and box, so replayed edits and fresh edits of one
        // equipment meet in the same object and can wait for each other.
        replay->addQueue(kEquipmentEditOrder, makeEquipmentEditQueue(*bloc, *equipment));
        replay->setSessionUser(3);
    }
    // Waiting for idle first lets handlers in progress finish before their bloc goes. The replay
    // is dropped before the bloc because its queue was made from it.
    void dropBloc()
    {
        runSync(bloc->idle());
        replay.reset();
        bloc.reset();
    }
    // What a program stopped now finds at its next start.
    void restart()
    {
        // The order matters: users of the store go first, then the scope that refers to it, then
        // the store itself, so that the same folder is closed before it is opened again.
        dropBloc();
        scoped.reset();
        store.reset();
        store = openTestStore(dir.path());
        scoped = std::make_unique<ScopedBoxStore>(*store);
        makeBloc();
    }
    void settle() { runSync(bloc->idle()); }
    offline::ReplaySummary sync() { return runSync(replay->run(), 30000); }
    void put(Equipment e) { runSync(equipment->putAwaited(MapKey(e.id), std::move(e))); }
    std::optional<Equipment> stored(qint64 id) { return equipment->get(MapKey(id)); }
    // Reads the queue from the stored equipment, not from the bloc's state, and keeps its order.
    // An equipment that is missing and one without queued actions both give an empty list, so an
    // empty result alone does not prove that the equipment is stored.
    QStringList queuedKeys(qint64 id)
    {
        QStringList keys;
        const std::optional<Equipment> e = stored(id);
        if (!e || !e->actions)
            return keys;
        for (const Value &a : e->actions->values())
            keys.append(a["key"].toText());
        return keys;
    }
    // The equipment must already be stored, since the optional is dereferenced unchecked. The
    // event carries the copy as it is at the time of the call: several edits added without
    // settling in between may carry the same older copy, and still each has to end up in the
    // queue.
    void edit(qint64 id, EquipmentActionPtr action)
    {
        bloc->add(PutEquipmentActionEvent{*stored(id), std::move(action)});
    }
    void edit(EquipmentActionPtr action) { edit(7, std::move(action)); }

    // The server's side of the action call: it applies the actions of a call in order and
    // answers with the equipment renamed "accepted N", unless `fault` answers the call.
    FakeAnswer answerActions(const RecordedRequest &r)
    {
        // Splitting "/api/v2/equipements/7/actions" at the slashes gives an empty section 0, then
        // "api", "v2" and "equipements", so section 4 is the "7".
        const qint64 id = r.path.section(QLatin1Char('/'), 4, 4).toLongLong();
        // Counted before `fault` is asked, so calls that fail take a number too and "accepted N"
        // names the N-th call received, not the N-th success.
        const int call = ++calls;
        // A fault that returns an answer ends the call here, before anything is recorded:
        // `applied` therefore lists just what the server took. A fault that returns nullopt lets
        // the call through as normal.
        if (fault) {
            if (std::optional<FakeAnswer> a = fault(id, call))
                return *a;
        }
        for (const QJsonValue &a : r.json()["actions"].toArray()) {
            applied.append(QString::number(id) + QLatin1Char(' ') + a["key"].toString());
            // Only an action made in the form of a process carries a numeric "process"; plain
            // edits leave `processes` untouched.
            if (a["process"].isDouble())
                processes.append(a["process"].toInteger());
        }
        FakeAnswer answer = FakeAnswer::json(
                QStringLiteral(R"({"content": {"id": %1, "nom": "accepted %2"}})")
                        .arg(id)
                        .arg(call)
                        .toUtf8());
        // Calls are numbered from 1, so the default `slowCall` of 0 delays none.
        answer.delayMs = call == slowCall ? 300 : 0;
        return answer;
    }
    // Counts what reached the server for equipment 7, whether accepted or not, while `calls`
    // counts the action calls of every equipment together.
    int actionCalls() const
    {
        return int(server.requestsTo("/api/v2/equipements/7/actions").size());
    }

    // Works through the client of the base class, so goOffline() and goOnline() change what it can
    // reach without rebuilding it.
    EquipmentRepository repository{client};
    std::unique_ptr<EquipmentBox> equipment;
    std::unique_ptr<EquipmentBloc> bloc;
    std::unique_ptr<offline::OfflineReplay> replay;
    // Gets the equipment id and the call number. Left empty, each call is accepted.
    std::function<std::optional<FakeAnswer>(qint64 id, int call)> fault;
    // "7 nom": equipment 7's "nom" applied.
    QStringList applied;
    // The process ids the server saw, in order of arrival, to check under which id an edit went
    // out.
    QList<qint64> processes;
    int calls = 0;
    // The call answered late.
    int slowCall = 0;
    // How often the bloc asked for a replay, which is not how often one ran.
    int replayRequests = 0;
};

// The first load finds one article in the store and must still go to the server; the second finds
// the equipment the first one stored and must not.
TEST_F(EquipmentBlocTest, ALoadAnswersFromTheStoreAndElseFromTheServer)
{
    server.route(
            "GET", "/api/v2/equipement/get",
            FakeAnswer::json(QByteArray(
                    R"([{"id": 1, "nom": "Site"}, {"id": 2, "nom": "Hall", "parentId": 1}])")));
    // Articles do not count as stored equipment.
    Equipment article = node(50, "Bolt");
    article.type = QStringLiteral("Article");
    put(article);
    bloc->add(EquipmentGetEvent{});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    // Two and not three: the stored article is left out of the list as well.
    EXPECT_EQ(bloc->state().data.size(), 2);
    EXPECT_TRUE(stored(2));

    // Now the store answers, offline too.
    server.clearRequests();
    // With the client pointed at an unreachable address, the two entries below can only come from
    // the store.
    goOffline();
    bloc->add(EquipmentGetEvent{});
    settle();
    EXPECT_EQ(bloc->state().data.size(), 2);
    EXPECT_TRUE(server.requests().isEmpty());
}

// The two outcomes differ by cause: being offline with an empty store gives an empty list in
// success, while a server that answers badly gives an error.
TEST_F(EquipmentBlocTest, ALoadWithNothingStoredEndsInSuccessOfflineAndInErrorOtherwise)
{
    goOffline();
    bloc->add(EquipmentGetEvent{});
    settle();
    // Compares the whole state, so it also proves that a load leaves no edit outcome behind.
    EXPECT_EQ(bloc->state(), (EquipmentState{StatusEnum::success, {}}));

    goOnline();
    server.route("GET", "/api/v2/equipement/get", FakeAnswer::json(QByteArray("{}"), 500));
    bloc->add(EquipmentGetEvent{});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    // An answer of the wrong shape is an error too, not a load that never ends.
    server.route("GET", "/api/v2/equipement/get", FakeAnswer::json(QByteArray(R"({"a": 1})")));
    bloc->add(EquipmentGetEvent{});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
}

TEST_F(EquipmentBlocTest, AnOfflineEditIsShownAtOnceAndQueuedInTheEquipment)
{
    put(node(7, "Pompe"));
    bloc->add(EquipmentGetEvent{});
    settle();
    goOffline();
    edit(std::make_shared<UpdateNameAction>("Pompe 2"));
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().data[0].name, "Pompe 2");
    EXPECT_EQ(bloc->state().edit.result, EquipmentEditResult::kept);
    // The new value is written into the stored equipment as well as queued, so a later load from
    // the store shows the edit before the server knows of it.
    EXPECT_EQ(stored(7)->name, "Pompe 2");
    EXPECT_EQ(queuedKeys(7), QStringList{"nom"});
    const std::optional<Equipment> queued = stored(7);
    // The fixed clock makes the time of the edit exact. The queue keeps when the edit was made,
    // which matters because it may be sent much later.
    EXPECT_EQ(queued->actions->values()[0]["timestamp"], Value(kNowMs));

    // An edit of an equipment the store does not hold is dropped.
    bloc->add(PutEquipmentActionEvent{node(8, "Ghost"), std::make_shared<UpdateNameAction>("x")});
    settle();
    EXPECT_FALSE(stored(8));
}

// A 5xx, a lost answer or an answer that is not the equipment keeps the edit as offline; a
// refusal is the server's word, shown with its reason, and nothing is kept.
TEST_F(EquipmentBlocTest, AnOnlineEditTheServerDoesNotTakeIsKeptOrShownRefused)
{
    // One row per server answer, with the outcome the bloc has to report for it. `reason` stays
    // empty for kept edits, since only a refusal carries the server's message.
    struct Case
    {
        const char *name;
        FakeAnswer answer;
        EquipmentEditResult result;
        QString reason;
    };
    FakeAnswer lost;
    lost.closeWithoutAnswer = true;
    const QList<Case> cases{
            {"500",
             FakeAnswer::json(QByteArray(R"({"message": "busy"})"), 500),
             EquipmentEditResult::kept,
             {}},
            {"503", FakeAnswer::json(QByteArray("{}"), 503), EquipmentEditResult::kept, {}},
            {"lost answer", lost, EquipmentEditResult::kept, {}},
            {"no content", FakeAnswer::json(QByteArray("{}")), EquipmentEditResult::kept, {}},
            {"another equipment",
             FakeAnswer::json(QByteArray(R"({"content": {"id": 9, "nom": "Vanne"}})")),
             EquipmentEditResult::kept,
             {}},
            {"422", FakeAnswer::json(QByteArray(R"({"message": "Nom déjà pris"})"), 422),
             EquipmentEditResult::refused, QStringLiteral("Nom déjà pris")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the equipment together with its empty queue. Without that, an edit kept by the
        // previous row would still wait, the next one would join it instead of being sent, and the
        // row's own answer would not be exercised.
        runSync(equipment->putWithQueueAwaited(MapKey(7), node(7, "Pompe")));
        const FakeAnswer answer = c.answer;
        fault = [answer](qint64, int) {
            return answer;
        };
        edit(std::make_shared<UpdateNameAction>("Pompe 2"));
        settle();
        const EquipmentEditOutcome &outcome = bloc->state().edit;
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.key, "nom");
        EXPECT_EQ(outcome.equipmentId, 7);
        EXPECT_EQ(outcome.reason, c.reason);
        // A kept edit looks like an offline one: queued, shown with its new value, and the list in
        // success.
        if (c.result == EquipmentEditResult::kept) {
            EXPECT_EQ(queuedKeys(7), QStringList{"nom"});
            EXPECT_EQ(stored(7)->name, "Pompe 2");
            EXPECT_EQ(bloc->state().status, StatusEnum::success);
        } else {
            // A refused edit leaves no trace: the stored name is back to "Pompe" and the queue is
            // empty, so no later replay can bring it up again.
            EXPECT_TRUE(queuedKeys(7).isEmpty());
            EXPECT_EQ(stored(7)->name, "Pompe");
            EXPECT_EQ(bloc->state().status, StatusEnum::error);
        }
    }
    // What was kept goes with the next replay.
    runSync(equipment->putWithQueueAwaited(MapKey(7), node(7, "Pompe")));
    // Makes the edit fail once more, so that there is one to replay; clearing `fault` afterwards
    // lets the same server take it.
    fault = [](qint64, int) {
        return FakeAnswer::json(QByteArray("{}"), 500);
    };
    edit(std::make_shared<UpdateNameAction>("Pompe 3"));
    settle();
    fault = {};
    EXPECT_EQ(sync().sent, 1);
    // One entry despite the many calls before it, because calls answered by a fault are not
    // recorded.
    EXPECT_EQ(applied, QStringList{"7 nom"});
    EXPECT_TRUE(queuedKeys(7).isEmpty());
}

// Sending the unit directly while the name still waits would let the server see the edits in the
// wrong order.
TEST_F(EquipmentBlocTest, AnOnlineEditBehindQueuedEditsJoinsTheQueueTheReplaySendsInOrder)
{
    put(node(7, "Pompe"));
    goOffline();
    edit(std::make_shared<UpdateNameAction>("Pompe 2"));
    settle();
    // Offline, a kept edit does not ask for a replay, as there is nothing to reach. The request
    // comes with the edit made online, further down.
    EXPECT_EQ(replayRequests, 0);
    goOnline();
    edit(std::make_shared<UpdateUnitAction>("kg"));
    settle();
    // Not sent ahead of what waits: queued behind it, and the replay asked for.
    EXPECT_EQ(actionCalls(), 0);
    EXPECT_EQ(queuedKeys(7), (QStringList{"nom", "unite"}));
    EXPECT_EQ(replayRequests, 1);
    sync();
    EXPECT_EQ(applied, (QStringList{"7 nom", "7 unite"}));
    // Both actions travel in one call, in the order they were queued.
    EXPECT_EQ(actionCalls(), 1);
    EXPECT_TRUE(queuedKeys(7).isEmpty());
    // The server's answer replaces the locally edited "Pompe 2". It is "accepted 1" because no
    // earlier call was made.
    EXPECT_EQ(stored(7)->name, "accepted 1");
}

// Covers an edit that arrives while the replay's call for the same equipment is in flight, when
// its queued action has been sent but not yet confirmed.
TEST_F(EquipmentBlocTest, EditsAndTheReplayOfOneEquipmentNeverSendAnActionTwice)
{
    put(node(7, "Pompe"));
    goOffline();
    edit(std::make_shared<UpdateNameAction>("A"));
    settle();
    goOnline();
    // A slow answer to the replay's call: the edit made meanwhile waits for it, then goes
    // alone.
    slowCall = 1;
    bool done = false;
    // The replay runs beside the test instead of blocking it. The lambda captures nothing and
    // takes references as parameters: the coroutine frame keeps those, whereas captures would die
    // with the temporary lambda at the first suspension. `replay` and `done` both outlive the run.
    startDetached(
            [](offline::OfflineReplay &r, bool &flag) -> QCoro::Task<void> {
                co_await r.run();
                flag = true;
            }(*replay, done),
            "test replay");
    // The edit must come after the replay's call has reached the server; made earlier, it could
    // travel in that same call and the overlap would not be tested.
    ASSERT_TRUE(server.waitForRequests(1));
    edit(std::make_shared<UpdateCommentAction>("c"));
    settle();
    // settle() waits for the bloc, not for the detached run, so the flag tells when that has
    // ended.
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 10000));
    EXPECT_EQ(actionCalls(), 2);
    EXPECT_EQ(applied, (QStringList{"7 nom", "7 commentaires"}));
    EXPECT_TRUE(queuedKeys(7).isEmpty());
    const QList<RecordedRequest> requests = server.requestsTo("/api/v2/equipements/7/actions");
    // One action in each call shows that the second did not repeat the name already on its way.
    EXPECT_EQ(requests.at(0).json()["actions"].toArray().size(), 1);
    EXPECT_EQ(requests.at(1).json()["actions"].toArray().size(), 1);
}

TEST_F(EquipmentBlocTest, TheReplaySendsEachQueuedActionOnceInOrderThroughFailures)
{
    put(node(7, "Pompe"));
    goOffline();
    edit(std::make_shared<UpdateNameAction>("A"));
    edit(std::make_shared<UpdateUnitAction>("kg"));
    edit(std::make_shared<UpdateCommentAction>("c"));
    settle();
    goOnline();
    // The round that hangs gets no answer at all, so the run can go on only once the client gives
    // up by itself.
    client.setTimeouts(2000, 300);
    // A server error, a reset connection, a hang, an answer without content and one of another
    // equipment, then the server takes it. The network layer may send a reset request again,
    // so the failure goes by round, not by request.
    int round = 0;
    // `round` is captured by reference, so the loop below changes the failure without setting a
    // new fault. Round 3 matches no branch of its own and returns the bare "{}" prepared at the
    // top; from round 5 on, nullopt lets the server accept.
    fault = [&round](qint64, int) -> std::optional<FakeAnswer> {
        FakeAnswer a = FakeAnswer::json(QByteArray("{}"));
        if (round == 0)
            a.status = 500;
        else if (round == 1)
            a.closeWithoutAnswer = true;
        else if (round == 2)
            a.hang = true;
        else if (round == 4)
            a = FakeAnswer::json(QByteArray(R"({"content": {"id": 9, "nom": "Vanne"}})"));
        else if (round != 3)
            return std::nullopt;
        return a;
    };
    // Leaves `round` at 5, the first value without a fault, so the sync() after the loop succeeds.
    for (; round < 5; ++round) {
        const offline::ReplaySummary summary = sync();
        EXPECT_EQ(summary.sent, 0) << round;
        // One piece of work is left although three actions wait: the replay counts equipment, not
        // actions.
        EXPECT_EQ(summary.left(), 1) << round;
        EXPECT_EQ(queuedKeys(7), (QStringList{"nom", "unite", "commentaires"})) << round;
        EXPECT_TRUE(applied.isEmpty());
    }
    EXPECT_EQ(sync().sent, 1);
    EXPECT_EQ(applied, (QStringList{"7 nom", "7 unite", "7 commentaires"}));
    EXPECT_TRUE(queuedKeys(7).isEmpty());
    // The number is taken from `calls` because the network layer may have repeated a request, so
    // the count of earlier calls is not fixed.
    EXPECT_EQ(stored(7)->name, "accepted " + QString::number(calls));
    // Nothing left: the next replay sends nothing.
    const int before = calls;
    sync();
    EXPECT_EQ(calls, before);
}

TEST_F(EquipmentBlocTest, OneRunSendsTheEditsOfEveryEquipmentAfterARestart)
{
    put(node(7, "Pompe"));
    put(node(9, "Vanne"));
    put(node(11, "Filtre"));
    goOffline();
    edit(7, std::make_shared<UpdateNameAction>("A"));
    edit(9, std::make_shared<UpdateNameAction>("B"));
    edit(9, std::make_shared<UpdateUnitAction>("kg"));
    settle();
    // The bloc and the replay are new after this, so the edits found by the next run can only come
    // from the reopened store.
    restart();
    goOnline();
    const offline::ReplaySummary summary = sync();
    // Two pieces of work for three actions: one for equipment 7 and one for equipment 9, whose two
    // edits go together.
    EXPECT_EQ(summary.sent, 2);
    EXPECT_EQ(summary.left(), 0);
    EXPECT_EQ(applied, (QStringList{"7 nom", "9 nom", "9 unite"}));
    EXPECT_TRUE(queuedKeys(7).isEmpty());
    EXPECT_TRUE(queuedKeys(9).isEmpty());
    // Equipment 11 is stored but has no queue, so the replay does not call for it.
    EXPECT_TRUE(server.requestsTo("/api/v2/equipements/11/actions").isEmpty());
}

// A refusal of equipment 7 must not stop the run before it reaches equipment 9.
TEST_F(EquipmentBlocTest, ARefusedEquipmentIsListedAndHoldsNoOther)
{
    put(node(7, "Pompe"));
    put(node(9, "Vanne"));
    goOffline();
    edit(7, std::make_shared<UpdateNameAction>("A"));
    edit(9, std::make_shared<UpdateNameAction>("B"));
    settle();
    goOnline();
    fault = [](qint64 id, int) -> std::optional<FakeAnswer> {
        if (id != 7)
            return std::nullopt;
        return FakeAnswer::json(QByteArray(R"({"message": "Équipement archivé"})"), 403);
    };
    const offline::ReplaySummary summary = sync();
    EXPECT_EQ(summary.sent, 1);
    EXPECT_EQ(summary.refused, 1);
    EXPECT_EQ(applied, QStringList{"9 nom"});
    // Unlike an edit refused when sent directly, a replayed one stays queued after the refusal, so
    // that it can be listed with its reason.
    EXPECT_EQ(queuedKeys(7), QStringList{"nom"});
    const QList<offline::WaitingWork> waiting = replay->waiting();
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_TRUE(waiting[0].refused);
    EXPECT_EQ(waiting[0].reason, "Équipement archivé");
    // The label carries the name from the stored equipment, which is already the edited "A" and
    // not "Pompe".
    EXPECT_EQ(waiting[0].work.label, uiText(u"Modification de l'équipement") + " « A »");
    // Not sent again by itself.
    const int before = calls;
    sync();
    EXPECT_EQ(calls, before);
}

TEST_F(EquipmentBlocTest, AnEditInTheFormOfAProcessCreatedOfflineGoesOutUnderItsServerId)
{
    // The process queues join the same replay, so that one run can create the process and then
    // send the edit that depends on it.
    offline::addProcessQueues(*replay, client, ProcessBox::instance(),
                              ActivityInstanceBox::instance());
    // A waiting creation whose local id is 5000, both as the key and in its content. The edit
    // below names the same id through `process`, and that is what ties the two together.
    runSync(box(offline::kCreationBox)
                    .put(MapKey(5000),
                         jv(R"({"processModeleId":3,"processId":5000,"tableauId":2})")));
    put(node(7, "Pompe"));
    Process process;
    process.id = 5000;
    Metric element;
    element.id = 31;
    // Online, but the process is still to be created: the edit waits for it.
    edit(std::make_shared<InProcessAction>(process, element,
                                           std::make_shared<UpdateNameAction>("Pompe 2")));
    settle();
    EXPECT_EQ(actionCalls(), 0);
    // The queue holds the key of the wrapped action, "nom", while the outcome below is reported
    // under "31", the id of the metric the edit was made in.
    EXPECT_EQ(queuedKeys(7), QStringList{"nom"});
    EXPECT_EQ(bloc->state().edit.key, "31");

    // The creation is not taken: the edit waits with it.
    server.route("POST", "/api/v3/process/create",
                 FakeAnswer::json(QByteArray(R"({"message": "busy"})"), 500));
    offline::ReplaySummary summary = sync();
    EXPECT_EQ(summary.sent, 0);
    EXPECT_EQ(actionCalls(), 0);

    server.route(
            "POST", "/api/v3/process/create",
            FakeAnswer::json(QByteArray(
                    R"({"content": {"id": 801, "processModele": {"id": 3, "libelle": "W"}}})")));
    summary = sync();
    // Two pieces of work in one run: the creation, then the equipment whose edit waited for it.
    EXPECT_EQ(summary.sent, 2);
    // The id the server gave, 801, has replaced the local 5000 in the queued edit before it was
    // sent.
    EXPECT_EQ(processes, QList<qint64>{801});
    EXPECT_EQ(applied, QStringList{"7 nom"});
    EXPECT_TRUE(queuedKeys(7).isEmpty());
}

TEST_F(EquipmentBlocTest, ALogoutKeepsTheEquipmentWithQueuedEditsForTheirAuthor)
{
    put(node(7, "Pompe"));
    put(node(9, "Vanne"));
    goOffline();
    edit(std::make_shared<UpdateNameAction>("Pompe 2"));
    settle();
    // Done before the boxes are emptied, while the replay still knows its session user, so that
    // the waiting edit is marked as the work of user 3.
    replay->stampAuthors();
    AuthenticationBloc::emptyPerCompanyBoxes(*store);
    EXPECT_EQ(queuedKeys(7), QStringList{"nom"});
    // Equipment 9 has no queued edits, so the logout removes it; equipment 7 stays for the sake of
    // its queue.
    EXPECT_FALSE(stored(9));

    // The next session loads the list again; the queue survives the load, and goes out in its
    // author's session only.
    goOnline();
    server.route("GET", "/api/v2/equipement/get",
                 FakeAnswer::json(
                         QByteArray(R"([{"id": 7, "nom": "Pompe"}, {"id": 9, "nom": "Vanne"}])")));
    bloc->add(EquipmentGetEvent{});
    settle();
    // Equipment 9 was gone from the store, so the second entry shows that this load went to the
    // server although equipment 7 was still stored.
    EXPECT_EQ(bloc->state().data.size(), 2);
    EXPECT_EQ(queuedKeys(7), QStringList{"nom"});
    replay->setSessionUser(4);
    // In another user's session the edit is counted as someone else's work and is not sent; it
    // goes once user 3 is back.
    EXPECT_EQ(sync().othersWork, 1);
    EXPECT_TRUE(applied.isEmpty());
    replay->setSessionUser(3);
    EXPECT_EQ(sync().sent, 1);
    EXPECT_EQ(applied, QStringList{"7 nom"});
}

TEST_F(EquipmentBlocTest, PushedChangesAreStoredAndTheListReloaded)
{
    put(node(1, "Site"));
    // Starts under parent 1 with idx 3, so that the arrange message below has both a parent to
    // clear and an idx to change.
    put(node(7, "Pompe", 1, 3));
    goOffline();
    edit(std::make_shared<UpdateNameAction>("Pompe 2"));
    settle();
    goOnline();
    // Settles after each message, so the checks that follow see the store and the reloaded list.
    const auto push = [this](const char *json) {
        bloc->add(EquipmentRefreshEvent{jsonObject(json)});
        settle();
    };

    // An update is fetched again; the queue survives it.
    server.route(
            "GET", "/api/v2/equipement/get/7",
            FakeAnswer::json(QByteArray(R"({"id": 7, "nom": "Pompe serveur", "parentId": 1})")));
    push(R"({"type": "equipment", "action": "update", "content": {"id": 7, "nom": "ignored"}})");
    // The name comes from the fetched equipment, neither from the "ignored" of the message nor
    // from the local "Pompe 2"; the queued edit still waits to be sent.
    EXPECT_EQ(stored(7)->name, "Pompe serveur");
    EXPECT_EQ(queuedKeys(7), QStringList{"nom"});
    EXPECT_EQ(bloc->state().data.size(), 2);

    // An arrange entry without a parent makes a root.
    push(R"({"type": "equipment", "action": "arrange", "content": [{"id": 7, "idx": 9}]})");
    EXPECT_FALSE(stored(7)->parentId);
    EXPECT_EQ(stored(7)->idx, 9);

    // A duplicate adds the copies and leaves unlisted idx alone.
    push(R"({"type": "equipment", "action": "duplicate", "content": {"equipments": [{"id": 8, "nom": "Pompe bis"}], "updated": [{"id": 1, "idx": 4}]}})");
    EXPECT_TRUE(stored(8));
    // Equipment 1 is listed under "updated" and gets idx 4; equipment 7 is not, and keeps the 9 of
    // the arrange message.
    EXPECT_EQ(stored(1)->idx, 4);
    EXPECT_EQ(stored(7)->idx, 9);

    // A remove of a non-integer removes nothing; one of an id removes it.
    push(R"({"type": "equipment", "action": "remove", "content": [8]})");
    // The content was the array [8], which is not an id even though it holds one.
    EXPECT_TRUE(stored(8));
    push(R"({"type": "equipment", "action": "remove", "content": 8})");
    EXPECT_FALSE(stored(8));
    EXPECT_EQ(bloc->state().data.size(), 2);

    // Empty contents and other types are ignored.
    push(R"({"type": "equipment", "action": "other", "content": []})");
    push(R"({"type": "risk", "action": "other", "content": [{"id": 30, "nom": "x"}]})");
    EXPECT_FALSE(stored(30));
}

// A listed equipment is replaced in place without another load, and one the list does not hold is
// stored without being added.
TEST_F(EquipmentBlocTest, TakenOverGeneralDataIsStoredAndReplacesTheListedCopy)
{
    put(node(7, "Pompe"));
    bloc->add(EquipmentGetEvent{});
    settle();
    Equipment changed = node(7, "Pompe routine");
    bloc->add(EquipmentSyncGammeEvent{changed});
    settle();
    EXPECT_EQ(bloc->state().data[0].name, "Pompe routine");
    // Missing from the list: stored, the list as it was.
    bloc->add(EquipmentSyncGammeEvent{node(12, "Vanne")});
    settle();
    EXPECT_TRUE(stored(12));
    EXPECT_EQ(bloc->state().data.size(), 1);
}

} // namespace
