/*
 * Runs the process form engine against a test server while work waits in the offline queues, and
 * checks what the replay sends, which statuses come out and what the form and the store hold
 * afterwards. The fixture builds one replay, the engine over it and the shell's calls over the
 * engine, in that order, and takes them down in reverse. A test points the client at an
 * unreachable address, queues work through the engine, the services or a box directly, points the
 * client back, then starts a sync and settles before it looks. The server object outlives a
 * restart of the program, so what it has applied can be counted across one.
 */
#include "process_form_fixture.h"

#include "blocs/process_form/process_formula_calls.h"
#include "blocs/shell/shell_steps.h"
#include "core/registry.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_replay_service.h"
#include "services/offline/process_signature_service.h"
#include "services/process/process_service.h"
#include "storages/box_registry.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"
#include "support/process_queue_server.h"

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// A one-step form of workflow 3; `%1` is the process id.
const char *kSyncProcess = R"({
  "id": %1, "nomCourt": "Pompe", "version": 4, "pageId": 9,
  "processModele": {"id": 3, "libelle": "Intervention"},
  "userCreated": {"id": 21, "nom": "Durand", "prenom": "Alice"},
  "etapes": [
    {"id": 40, "nom": "Constat", "ordre": 1, "metriques": [
      {"id": 7, "nom": "Titre", "dataType": "short_text", "idx": 0},
      {"id": 11, "nom": "Article", "dataType": "article_picker", "idx": 1}]}],
  "rawData": {"7": "Pompe P1"}
})";

// The workflow of that form, as stored for creating processes offline.
const char *kWorkflow = R"({"id": 3, "libelle": "Intervention", "etapes": {"40":
  {"id": 40, "nom": "Constat", "ordre": 1, "metriques": [
    {"id": 7, "nom": "Titre", "dataType": "short_text", "idx": 0},
    {"id": 11, "nom": "Article", "dataType": "article_picker", "idx": 1}]}}})";

// The answer to a signature registration, whatever was sent. It names process 803 even when the
// signature is of process 10; the id 900 lets a test tell the server's signature from the one made
// on the device.
const QByteArray kRegistered = R"({"id": 900, "content": "ok", "processId": 803,
    "utilisateur": {"id": 7, "nom": "Dupont", "prenom": "Jean"}})";

// Gives the keys in the order of `entries()`; callers compare with literal lists, so that order is
// part of what they check.
QStringList keys(const char *box)
{
    QStringList out;
    for (const auto &[key, value] : offline::OfflineQueue(box).entries())
        out.append(key.toString());
    return out;
}

// Cases of one test share the store, so an entry left by a failed or refused send would go out in
// the next case if it were not cleared.
void empty(const char *box)
{
    offline::OfflineQueue queue(box);
    for (const auto &[key, value] : queue.entries())
        queue.remove(key);
}

// The engine over the company server's side of the replay, with every queue the form registers
// in the one replay; the shell reaches it through its calls, as the application does.
class ProcessFormSyncTest : public ProcessFormTest
{
public:
    void SetUp() override
    {
        // The base fixture leaves an engine without this replay in `bloc`. It must be idle before
        // it is dropped and replaced; the server must listen before `online()` reads its address.
        ProcessFormTest::SetUp();
        runSync(bloc->idle());
        bloc.reset();
        makeEngine();
        ASSERT_TRUE(work.listen());
        online();
        // 10 stands for a process the server already has. 803 is the id a creation ends up with in
        // these tests, so the form can be reopened under it.
        for (const qint64 id : {10, 801, 802, 803})
            serveProcess(id);
        // Leaves a line such as "element 7 of 803", which shows the process id that really went
        // over the wire, after the replay has replaced a local one.
        work.route("POST", "/api/v2/signature/register", [this](const Value &body) {
            registered.append(
                    QStringLiteral("element %1 of %2")
                            .arg(body["metrique_id"].textForm(), body["process_id"].textForm()));
            return FakeAnswer::json(kRegistered);
        });
        makeShell();
    }

    void TearDown() override
    {
        // The status callback reads `shell`, so it is cancelled before the shell goes. The base
        // teardown comes before `replays` is freed, because the engine holds a plain pointer to
        // it.
        shellStatus.cancel();
        shell.reset();
        ProcessFormTest::TearDown();
        replays.reset();
        replay.reset();
        registry.reset();
    }

    // The one replay with the queues the program registers, and the engine over it.
    void makeEngine()
    {
        // The registry has to hold the client and the boxes before the queue steps run and before
        // `ProcessFormBoxes::from` reads it.
        registry = std::make_unique<Registry>(Unprovided::Refuse);
        registry->use<ApiClient>(client);
        provideBoxes(*registry, *store);
        replay = std::make_unique<offline::OfflineReplay>();
        // Far longer than a test lasts, so a retry on a timer does not mix with the syncs the
        // tests start themselves.
        replay->setRetryDelays(600000, 600000);
        ShellSteps steps;
        registerProcessEngineSteps(steps);
        steps.queues.run(*registry, *replay);
        // The same user as the signer in `signOffline`.
        replay->setSessionUser(7);
        replays = std::make_unique<ProcessReplayService>(*replay);
        // The engine gets addresses, not ownership: `replays` has to live longer than the engine,
        // while `clock` and `timers` belong to the fixture and survive a restart.
        bloc = std::make_unique<ProcessFormulaBloc>(
                equipment, fichiers, processes, navigator, notify,
                ProcessFormBoxes::from(*registry),
                ProcessFormulaServices{&clock, &timers, replays.get()});
        registry->use<ProcessFormulaBloc>(*bloc);
        // Stores a copy of the whole state at each change, so a test can look at the sequence and
        // not just at the end. The connection goes with the engine that sends it, hence a new one
        // for each engine.
        QObject::connect(bloc.get(), &StateHolderBase::changed,
                         [this] { published.push_back(bloc->state()); });
    }

    void makeShell()
    {
        // The calls refer to one engine, so a new engine needs a new shell and a new subscription.
        shell = std::make_unique<ProcessFormulaCalls>(*bloc);
        shellStatus = shell->onStatusChanged([this] { heard.append(shell->status()); });
    }

    void serveProcess(qint64 id)
    {
        // The form's GET answer and the server's own record come from the same text, so the replay
        // side and the form start from equal copies.
        const QByteArray text = QString::fromLatin1(kSyncProcess).arg(id).toUtf8();
        work.http.route("GET", QStringLiteral("/api/v3/process/get/%1").arg(id),
                        FakeAnswer::json(text));
        work.records.insert(id, parseJson(text).toMap());
        work.http.route("GET", QStringLiteral("/api/etape/get_log/%1/40").arg(id),
                        FakeAnswer::json(QByteArray("[]")));
    }

    void online()
    {
        // Also undoes `offline()`. The short time-outs let a request that hangs end as a failure
        // within the test.
        pointClientAt(client, work.http.baseUrl());
        client.setTimeouts(2000, 1500);
    }
    // Nothing tells the engine that the network is gone; it finds out when a request fails.
    void offline() { pointClientAt(client, unreachableBaseUrl()); }

    // A value typed into the open process and saved at once.
    void type(const char *text)
    {
        // Changes the title, element 7, and asks for the save before the event loop runs. After
        // `settle()` the value has been sent or, offline, waits in the data queue under the id of
        // the open process.
        bloc->add(ProcessValueChangeEvent{7, QString::fromLatin1(text), std::nullopt,
                                          QStringLiteral("short_text")});
        bloc->add(ProcessUpdateEvent{true, 7});
        settle();
    }

    // A process created on the device; it is opened in the form.
    qint64 createOffline()
    {
        // The workflow has to be stored first, as a process made on the device is built from the
        // stored workflow. The form is not touched: a process already open stays open until the
        // test loads the new one.
        WorkflowBox::instance().addAll({Workflow::fromJson(jm(kWorkflow))});
        const std::optional<Process> made = ProcessService::createProcess(
                ProcessFormBoxes::from(*registry).creation(),
                ValueMap{{"processModeleId", 3}, {"tableauId", 9}}, std::nullopt, clock, {});
        // EXPECT and a return of 0, because the ASSERT macros need a function that returns void.
        EXPECT_TRUE(made);
        if (!made)
            return 0;
        // Without this copy in the box, loading the local id offline would find nothing to open.
        ProcessBox::instance().put(MapKey(made->id), *made);
        return made->id;
    }

    void validateOffline(qint64 processId)
    {
        // The frame takes the process open in the form, so the caller must have loaded `processId`
        // first. The action is queued under a key such as "10-40-validated".
        OfflineValidationFrame frame;
        frame.process = state().process;
        ProcessService::validateProcess(
                ProcessFormBoxes::from(*registry).status(), frame,
                ValueMap{{"id", processId}, {"processId", processId}, {"stepId", 40}});
    }

    void signOffline(qint64 processId)
    {
        // Goes to the service directly, not through the engine. For a process created offline,
        // `process_id` is the local id, which the replay has to turn into the server's before it
        // sends the body.
        OfflineElementSignature event;
        event.processId = processId;
        event.elementId = 7;
        event.signer.id = 7;
        ProcessSignatureService::saveLocalSignature(event,
                                                    ValueMap{{"content", "ok"},
                                                             {"metrique_id", 7},
                                                             {"process_id", processId},
                                                             {"userNominative", 7},
                                                             {"tab", Value()}});
    }

    // The program stopped and started again: the store opened from its files, a new engine.
    void restart()
    {
        // Work under way ends first, then each object goes before the one it refers to, and the
        // store last, so its files are closed when they are opened again. `published` and `heard`
        // are not cleared.
        settle();
        shellStatus.cancel();
        shell.reset();
        bloc.reset();
        replays.reset();
        replay.reset();
        registry.reset();
        scoped.reset();
        store.reset();
        store = openTestStore(dir.path());
        scoped = std::make_unique<ScopedBoxStore>(*store);
        makeEngine();
        makeShell();
    }

    // What the shell does on reconnection: the one replay, through the engine.
    void reconnect()
    {
        shell->sync();
        settle();
    }

    QList<StatusEnum> publishedStatuses() const
    {
        // Joins equal statuses that follow each other: syncing, syncing, synced gives syncing,
        // synced. A status that comes back later is listed again.
        QList<StatusEnum> out;
        for (const ProcessFormulaState &s : published) {
            if (out.isEmpty() || out.last() != s.status)
                out.append(s.status);
        }
        return out;
    }

    ProcessServer work;
    QStringList registered;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<offline::OfflineReplay> replay;
    std::unique_ptr<ProcessReplayService> replays;
    std::unique_ptr<ProcessFormulaCalls> shell;
    Subscription shellStatus;
    // Statuses as the shell's subscription delivers them, with repeats kept, unlike
    // `publishedStatuses()`.
    QList<StatusEnum> heard;
};

TEST_F(ProcessFormSyncTest, TheShellHearsTheReplaysStatusesInOrder)
{
    struct Case
    {
        const char *name;
        bool queued;
        bool serverDown;
        StatusEnum end;
    };
    const Case cases[] = {
            {"nothing queued", false, false, StatusEnum::synced},
            {"values queued and sent", true, false, StatusEnum::synced},
            {"values queued, server down", true, true, StatusEnum::syncError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        published.clear();
        // Puts the entry straight into the box, under the key a save of process 10 would use, so
        // no form needs to be open.
        if (c.queued)
            offline::OfflineQueue(offline::kDataBox)
                    .put(MapKey(offline::dataKey(10)),
                         jm(R"({"id":10,"processId":10,"processModeleId":3,"rawData":{"7":"x"}})"));
        if (c.serverDown)
            offline();
        shell->sync();
        settle();
        // Only after `settle()`: the sync must have met the unreachable address before the client
        // is pointed back.
        online();

        // `heard` keeps repeats, so this also proves that the shell is told exactly twice per
        // sync, even with nothing to send.
        EXPECT_EQ(heard, (QList<StatusEnum>{StatusEnum::syncing, c.end}));
        EXPECT_EQ(publishedStatuses(), (QList<StatusEnum>{StatusEnum::syncing, c.end}));
        EXPECT_EQ(shell->status(), c.end);
        // Values leave the queue only in a run that ends as synced; with the server down they stay
        // for the next one.
        EXPECT_EQ(keys(offline::kDataBox).isEmpty(), c.end == StatusEnum::synced);
        empty(offline::kDataBox);
    }
}

TEST_F(ProcessFormSyncTest, TwoSyncEventsAtOnceSendEachCreationOnce)
{
    load(10);
    // The new process is not opened, so the value typed next still belongs to process 10 and is
    // sent as "values 10".
    const qint64 local = createOffline();
    offline();
    type("Pompe P2");
    online();
    published.clear();

    // One request comes as an event and one through the shell, both before the loop runs. They
    // must share one run, as a second one could send the creation again.
    bloc->add(ProcessSyncEvent{});
    shell->sync();
    settle();

    EXPECT_EQ(work.work, (QStringList{"create 803", "values 10"}));
    EXPECT_EQ(work.http.requestsTo("/api/v3/process/create").size(), 1);
    EXPECT_EQ(work.http.requestsTo("/api/v3/process/sync").size(), 1);
    EXPECT_EQ(publishedStatuses(), (QList<StatusEnum>{StatusEnum::syncing, StatusEnum::synced}));
    EXPECT_TRUE(keys(offline::kCreationBox).isEmpty());
    // The copy under the local id has to go once the server's id is known, or the process would be
    // stored twice.
    EXPECT_FALSE(ProcessBox::instance().get(MapKey(local)));
}

TEST_F(ProcessFormSyncTest, ValuesReplayedShowWhenTheProcessIsReopenedOffline)
{
    load(10);
    offline();
    type("Pompe P2");
    // Closes the form before the sync, so the value found at the end can only come from the stored
    // copy that the replay brought up to date.
    bloc->add(ProcessResetEvent{});
    online();
    shell->sync();
    settle();
    ASSERT_EQ(shell->status(), StatusEnum::synced);
    ASSERT_TRUE(keys(offline::kDataBox).isEmpty());

    offline();
    load(10);
    ASSERT_TRUE(state().process);
    EXPECT_EQ(state().rawData.value("7"), Value("Pompe P2"));
}

TEST_F(ProcessFormSyncTest, AReplayThatCreatesTheOpenProcessReopensItUnderTheServerId)
{
    load(10);
    const qint64 local = createOffline();
    offline();
    load(local, 9);
    ASSERT_TRUE(state().process);
    type("Nouvelle pompe");
    online();

    shell->sync();
    settle();

    ASSERT_TRUE(state().process);
    // The form follows the process from its local id to 803, fetches it once and keeps the page it
    // was opened with.
    EXPECT_EQ(state().process->id, 803);
    EXPECT_EQ(state().pageId, 9);
    EXPECT_EQ(work.http.requestsTo("/api/v3/process/get/803").size(), 1);
    // The creation carried the values typed offline.
    const Value created = parseJson(work.http.requestsTo("/api/v3/process/create")[0].body);
    EXPECT_EQ(created["rawData"]["7"], Value("Nouvelle pompe"));
    EXPECT_TRUE(keys(offline::kDataBox).isEmpty());
}

TEST_F(ProcessFormSyncTest, ASaveWaitingWhenTheReplayCreatesTheOpenProcessGoesOutUnderItsServerId)
{
    load(10);
    const qint64 local = createOffline();
    offline();
    load(local, 9);
    online();
    // Answers with the id it was sent, whatever that is, so a save under the local id would not
    // fail here but at the check of the body below.
    work.http.route("PUT", "/api/v3/process/update", [](const RecordedRequest &r) {
        const QString id = parseJson(r.body)["id"].textForm();
        return FakeAnswer::json(QStringLiteral(R"({"content":%1})")
                                        .arg(QString::fromLatin1(kSyncProcess).arg(id))
                                        .toUtf8());
    });
    // A picked article is saved half a second later; the replay comes first.
    bloc->add(ProcessValueChangeEvent{11, ValueList{qint64(5)}, std::nullopt,
                                      QStringLiteral("article_picker")});
    // The save still waits on the fixture's timers, which move only with `advance()`. The replay
    // therefore finishes first, and the save prepared for the local id fires afterwards.
    shell->sync();
    settle();
    timers.advance(500);
    settle();

    const QList<RecordedRequest> saves = work.http.requestsTo("/api/v3/process/update");
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(parseJson(saves[0].body)["id"], Value(803));
    EXPECT_EQ(parseJson(saves[0].body)["rawData"]["11"], Value(ValueList{qint64(5)}));
    EXPECT_TRUE(keys(offline::kDataBox).isEmpty());
    // The late save must not bring back the copy under the local id.
    EXPECT_FALSE(ProcessBox::instance().get(MapKey(local)));
    ASSERT_TRUE(state().process);
    EXPECT_EQ(state().process->id, 803);
}

TEST_F(ProcessFormSyncTest, AProcessOpenedDuringTheReplayStaysOpen)
{
    load(10);
    const qint64 local = createOffline();
    offline();
    load(local, 9);
    online();
    // The replay takes a while; the user opens another process meanwhile.
    work.answerDelayMs = 300;
    shell->sync();
    bloc->add(ProcessGetOneEvent{10, 9});
    settle();

    EXPECT_EQ(work.work, QStringList{"create 803"});
    ASSERT_TRUE(state().process);
    EXPECT_EQ(state().process->id, 10);
    // The created process is no longer the open one, so the engine must not fetch it and put it in
    // place of process 10.
    EXPECT_TRUE(work.http.requestsTo("/api/v3/process/get/803").isEmpty());
    EXPECT_EQ(shell->status(), StatusEnum::synced);
}

TEST_F(ProcessFormSyncTest, QueuedSignaturesShowInTheOpenProcessAsTheReplaySendsThem)
{
    load(10);
    offline();
    signOffline(10);
    // A signature of the whole step, next to the one of element 7. Both go to the same address,
    // hence two requests below but a single signature shown under "7".
    ProcessSignatureService::saveLocalValidSignature(
            OfflineStepSignature{10, 40, std::nullopt},
            ValueMap{{"etat_etape", "sign"}, {"process_id", 10}, {"step_id", 40}});
    online();
    published.clear();

    shell->sync();
    settle();
    ASSERT_TRUE(state().process);
    ASSERT_TRUE(state().process->signatures);
    const QList<SignatureModel> shown = state().process->signatures->value("7");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].id, 900);
    EXPECT_EQ(publishedStatuses(), (QList<StatusEnum>{StatusEnum::syncing, StatusEnum::synced}));
    EXPECT_EQ(work.http.requestsTo("/api/v2/signature/register").size(), 2);
    EXPECT_TRUE(keys(offline::kSignatureBox).isEmpty());
    EXPECT_EQ(state().process->id, 10);
}

TEST_F(ProcessFormSyncTest, ARiskOfAProcessCreatedAndSignedOfflineGoesOutUnderItsServerId)
{
    // Gathers the bodies posted; each is a list of risks, so the check below takes the first item
    // of the first body.
    ValueList bulk;
    work.route("POST", "/api/process/bulk_risks", [&bulk](const Value &body) {
        bulk.append(body);
        return FakeAnswer::json(QByteArray("[]"));
    });
    work.http.routePrefix("GET", "/api/risque_processes/get/", [](const RecordedRequest &) {
        return FakeAnswer::json(QByteArray("[]"));
    });
    load(10);
    const qint64 local = createOffline();
    offline();
    load(local, 9);
    bloc->add(ProcessRiskCreateEvent{7, -1, {}, QStringLiteral("Chute"), {}, {}});
    settle();
    // Queues the step's validation behind the creation; the server must get "create 803" before
    // "sign 40 803".
    validateOffline(local);
    online();

    reconnect();

    EXPECT_EQ(work.work, (QStringList{"create 803", "sign 40 803"}));
    ASSERT_EQ(bulk.size(), 1);
    EXPECT_EQ(bulk[0].toList().value(0)["risk_item"]["processId"], Value(803));
    // Risks that were sent must leave the cache, or the next replay would send them again.
    EXPECT_FALSE(offline::cacheValue(offline::kRisksCacheKey).isMap());
    // The signed copy the server answered still names the process it was created as.
    const std::optional<Process> stored = ProcessBox::instance().get(MapKey(803));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->trackId, local);
}

// Work done offline through the engine and the services it uses, then replayed on each
// reconnection while the server drops connections, answers 500 and hangs past the time-out,
// with a restart of the program in between. In the end the server has applied each piece once,
// in its order; with a piece the server keeps refusing, exactly that piece stays queued.
TEST_F(ProcessFormSyncTest, OfflineWorkReachesTheServerOnceThroughFaultsAndARestart)
{
    // What the server refuses for good and what must therefore still be queued at the end of the
    // case.
    struct Case
    {
        const char *name;
        QSet<qint64> refusedActions;
        QStringList leftActions;
        // The values of a process wait behind its refused step action.
        QStringList leftData;
        int leftSignatures;
    };
    const Case cases[] = {
            {"everything accepted in the end", {}, {}, {}, 0},
            // One refused entry holds back only the work of its own process.
            {"the server keeps refusing one validation", {10}, {"10-40-validated"}, {"10"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the case with no form open. The store and the server are shared by the cases, so
        // the queues, process 803 and the server's records are cleared by hand; both cases expect
        // the creation to become 803.
        restart();
        for (const char *box : {offline::kCreationBox, offline::kDataBox, offline::kActionBox,
                                offline::kSignatureBox})
            empty(box);
        ProcessBox::instance().remove(MapKey(803));
        work.work.clear();
        work.createdAs.clear();
        work.http.clearRequests();
        registered.clear();
        work.failingActions = c.refusedActions;

        load(10);
        offline();
        type("Pompe P2");
        validateOffline(10);
        const qint64 local = createOffline();
        load(local, 9);
        type("Nouvelle pompe");
        validateOffline(local);
        signOffline(local);
        // Makes sure both processes have values waiting, since the checks on order mean nothing
        // otherwise.
        ASSERT_EQ(keys(offline::kDataBox), (QStringList{"10", QString::number(local)}));

        // Two drops in a row make a socket error (the client sends once more after one).
        const QList<Fault> script = {Fault::drop, Fault::drop, Fault::none,    Fault::error500,
                                     Fault::none, Fault::hang, Fault::none,    Fault::drop,
                                     Fault::drop, Fault::none, Fault::error500};
        // Counts requests over all the reconnections and the restart, so the script runs through
        // once: requests 1 and 2 are dropped, 4 gets a 500, 6 hangs, and from the 12th on there
        // are no faults.
        int arrived = 0;
        bool hung = false;
        work.fault = [&](const QString &) {
            const int i = arrived++;
            const Fault f = i < script.size() ? script[i] : Fault::none;
            hung = hung || f == Fault::hang;
            return f;
        };
        online();
        bool restarted = false;
        int runs = 0;
        // Twelve is a bound, so a queue that never drains ends in failed checks and not in an
        // endless loop.
        for (; runs < 12; ++runs) {
            reconnect();
            // Restarts after the run in which the server hung, so the work that is left must be
            // sent from what the store kept.
            if (hung && !restarted) {
                restart();
                restarted = true;
            }
            // The goal is the case's leftovers, not empty queues. `restarted` is part of it, so
            // the loop cannot end before the restart has been tried.
            if (keys(offline::kCreationBox).isEmpty() && keys(offline::kDataBox) == c.leftData
                && keys(offline::kActionBox) == c.leftActions
                && keys(offline::kSignatureBox).size() == c.leftSignatures && restarted)
                break;
        }
        // The fault function refers to locals of this case and must not outlive them.
        work.fault = {};

        EXPECT_TRUE(restarted);
        EXPECT_TRUE(work.refused.isEmpty()) << work.refused.join(u'\n').toStdString();
        QStringList expected
                = {"create 803", "sign 40 10", "sign 40 803", "values 10", "values 803"};
        if (!c.refusedActions.isEmpty()) {
            expected.removeAll("sign 40 10");
            expected.removeAll("values 10");
        }
        // The two processes may be served in either order, so sorted copies are compared. A piece
        // applied twice would show as an extra line.
        QStringList applied = work.work;
        applied.sort();
        expected.sort();
        EXPECT_EQ(applied, expected) << work.work.join(u'\n').toStdString();
        // Each process's work in its order.
        EXPECT_LT(work.work.indexOf("create 803"), work.work.indexOf("sign 40 803"));
        EXPECT_LT(work.work.indexOf("sign 40 803"), work.work.indexOf("values 803"));
        // With the validation refused neither line exists, and -1 is not less than -1.
        if (c.refusedActions.isEmpty()) {
            EXPECT_LT(work.work.indexOf("sign 40 10"), work.work.indexOf("values 10"));
        }

        EXPECT_TRUE(keys(offline::kCreationBox).isEmpty());
        EXPECT_EQ(keys(offline::kDataBox), c.leftData);
        EXPECT_EQ(keys(offline::kActionBox), c.leftActions);
        const QList<std::pair<MapKey, Value>> signatures
                = offline::OfflineQueue(offline::kSignatureBox).entries();
        ASSERT_EQ(signatures.size(), c.leftSignatures);
        EXPECT_EQ(registered, QStringList{"element 7 of 803"});
        // A single pair: the creation was not repeated under a second server id, though answers
        // were lost on the way.
        EXPECT_EQ(work.createdAs, (QMap<qint64, qint64>{{local, 803}}));
    }
}

} // namespace
