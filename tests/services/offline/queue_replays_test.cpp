/*
 * Plays queued offline work against a fake HTTP server and checks three things: what was sent,
 * what is still queued on disk, and what the open process shows. A test queues entries, mostly
 * through the services' own local writers, sets a fault for one label, runs the replay, clears the
 * fault and runs it again. The fault table is read anew at each request, so the same routes serve
 * both runs. Tests that loop over cases reuse one store, so each case has to end with its queue
 * empty. The store must be open before anything is queued, since queues are looked up by box name
 * alone.
 */
#include "core/registry.h"
#include "services/offline/queue_replay.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/json.h"
#include "core/own_files.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_assign_workflow_service.h"
#include "services/offline/process_queues.h"
#include "services/offline/process_signature_service.h"
#include "services/offline/process_upload_file_service.h"
#include "storages/abstract_box.h"
#include "storages/box_registry.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/multipart_parts.h"
#include "support/own_temporary_folder.h"
#include "support/test_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tarvik;
using namespace tarvik::testing;
using offline::ReplaySummary;

namespace {

// The folders the file replay writes its requests' files in, in the user's work folder and
// where earlier versions put them.
qsizetype replayFolderCount()
{
    // Both places are counted, so a folder left behind in either one makes the checks for 0 fail,
    // even if an earlier run of the program left it.
    return QDir(ownWorkFolder()).entryList({"tarvik_replay_*"}, QDir::Dirs).size()
            + QDir(QDir::tempPath()).entryList({"tarvik_replay_*"}, QDir::Dirs).size();
}

const qint64 kReplaysNow = 1'700'000'000'000;
// The session's user for the replay. The queued element signatures carry the same id as their
// signer.
const qint64 kUser = 7;

// The form engine as a queue sees it: the open process, and everything shown.
class RecordingView
{
public:
    // Read by the replay as the open process and replaced when it shows a new one, so after a run
    // it holds what the user would see.
    std::optional<Process> open;
    QList<std::optional<StatusEnum>> statuses; // none: a change of the open process alone
    // Leaves the holder of the next view unset, which stands for a form already closed. A view
    // built before the change is not affected.
    bool gone = false;

    // The functions capture this object and the holder is one of its members, so the object must
    // outlive the replay that uses the view.
    offline::ReplayView view()
    {
        offline::ReplayView v;
        if (!gone)
            v.holder = &m_holder;
        v.openProcess = [this] {
            return open;
        };
        // The status is recorded even when it is none, so the length of the list is the number of
        // calls. A call without a process leaves the open one as it was.
        v.show = [this](std::optional<StatusEnum> status, std::optional<Process> process) {
            statuses.append(status);
            if (process)
                open = std::move(process);
        };
        return v;
    }

private:
    QObject m_holder;
};

// What the server does with one request of an entry: takes it (the default), or fails.
enum class Fault { none, socket, status500, empty, refused, snapshot };

// The answer for one request. `good` is used only when the request is taken: the snapshot case
// shares that branch to complete the switch, but `serve` turns it into a socket fault before
// calling here.
FakeAnswer faulty(Fault fault, const QByteArray &good)
{
    switch (fault) {
    case Fault::socket: {
        // No HTTP answer at all, which the replay reports as unreachable. A 500 is still an answer
        // and does not stop the work of other processes.
        FakeAnswer a;
        a.closeWithoutAnswer = true;
        return a;
    }
    case Fault::status500:
        return FakeAnswer::json(QByteArray(R"({"message": "down"})"), 500);
    case Fault::empty:
        // A success status with no body. The tests expect the entry to stay queued, because
        // nothing in such an answer confirms the work.
        return FakeAnswer::text(QByteArray(), 200);
    case Fault::refused:
        // A 400 marks the entry as refused, and its message is what the waiting list later gives
        // as the reason.
        return FakeAnswer::json(QByteArray(R"({"message": "refusé par le serveur"})"), 400);
    case Fault::none:
    case Fault::snapshot:
        break;
    }
    return FakeAnswer::json(good);
}

// The one replay with the process form's queues, over a store in a folder of its own, which a
// test can reopen from its files as a restarted program would.
class QueueReplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_files.isValid());
        ASSERT_TRUE(server.listen());
        // Asked for after listen(), when the server has an address to give.
        client.setBaseUrl(server.baseUrl());
        openStore(m_dir.path());
    }
    void TearDown() override
    {
        // The replay goes first because its queues were given the boxes, and the boxes and the
        // scope in turn rest on the store. The replay is declared before those members, so leaving
        // it to the destructor would end it after them.
        replay.reset();
        m_boxes.reset();
        m_use.reset();
        m_store.reset();
    }

    void openStore(const QString &folder)
    {
        // Closes whatever is open, in the same order as TearDown, so this can be called again in
        // the middle of a test. The server, the counters, the faults and the engine are untouched,
        // which lets a test count requests across a restart.
        replay.reset();
        m_boxes.reset();
        m_use.reset();
        m_store.reset();
        m_store = openTestStore(folder);
        // OfflineQueue takes only a box name, so this scope is what ties the queues, and the
        // services that write to them, to this store.
        m_use = std::make_unique<ScopedBoxStore>(*m_store);
        m_boxes = std::make_unique<Registry>(Unprovided::Refuse);
        provideBoxes(*m_boxes, *m_store);
        ProcessBox &processes = m_boxes->get<ProcessBox>();
        replay = std::make_unique<offline::OfflineReplay>();
        offline::addProcessQueues(*replay, client, processes, m_boxes->get<ActivityInstanceBox>());
        offline::addRiskQueue(*replay, client, processes);
        // The queue gets a function rather than a finished view, so a test that sets `engine.gone`
        // or `engine.open` after SetUp still has its effect on the next run.
        offline::addSignatureQueues(*replay, client, processes, [this] { return engine.view(); });
        offline::addFileQueue(*replay, client, processes, [this] { return engine.view(); });
        // The tests run the replay themselves.
        replay->setRetryDelays(600000, 600000);
        replay->setSessionUser(kUser);
    }

    // Waits for the run to end, so the queues and the server's requests can be read straight after
    // it.
    ReplaySummary replayQueues() { return runSync(replay->run(), 60000); }

    // The waiting piece of `queue` under `key`, if listed.
    std::optional<offline::WaitingWork> listed(const QString &queue, const QString &key) const
    {
        for (const offline::WaitingWork &w : replay->waiting()) {
            if (w.queue == queue && w.work.key.toString() == key)
                return w;
        }
        return std::nullopt;
    }

    // The store's files as they are on disk now, copied to a folder of their own: what a
    // program killed at this moment would find when it starts again.
    void snapshotStore()
    {
        ASSERT_TRUE(m_snapshot.isValid());
        // Runs inside the server's handler, while the replay still waits for its answer and the
        // store is open. The copy therefore shows what had reached the disk at that moment, not
        // what a clean close would have written.
        const QDir from(m_dir.path());
        for (const QString &name : from.entryList({"*.box", "*.boxc"}, QDir::Files)) {
            // QFile::copy does not overwrite, so a file of the same name has to go first.
            QFile::remove(m_snapshot.filePath(name));
            ASSERT_TRUE(QFile::copy(from.filePath(name), m_snapshot.filePath(name)));
        }
    }
    // From here on the store lives in the copy's folder, and the first folder stays as the first
    // replay left it.
    void restartFromSnapshot() { openStore(m_snapshot.path()); }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        // The file closes when the function returns, so its bytes are written before the caller
        // uses the path. Writing the same name again replaces the content, which the looping tests
        // rely on.
        const QString path = m_files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // The server's side: each entry (named by `labelOf`) is taken by a good answer, unless
    // `faults` names it: then every attempt fails until the test clears the fault.
    void serve(const QByteArray &method, const QString &path,
               std::function<QString(const RecordedRequest &)> labelOf, QByteArray good)
    {
        // `attempts` counts each request that arrives and `accepted` only those given the good
        // answer. Comparing the two tells work that was never tried from work that was tried and
        // failed.
        server.route(method, path,
                     [this, labelOf = std::move(labelOf),
                      good = std::move(good)](const RecordedRequest &r) {
                         const QString label = labelOf(r);
                         ++attempts[label];
                         const Fault fault = faults.value(label, Fault::none);
                         // The files are copied before any answer goes out, so the entry on its
                         // way is still queued in the copy. The connection is then dropped and the
                         // run ends as if the server were lost.
                         if (fault == Fault::snapshot) {
                             if (!m_snapshotTaken)
                                 snapshotStore();
                             // Set once and never cleared, so a later request with the same fault
                             // cannot replace the copy with a later state of the store. A test
                             // gets one snapshot.
                             m_snapshotTaken = true;
                             return faulty(Fault::socket, good);
                         }
                         if (fault == Fault::none)
                             ++accepted[label];
                         return faulty(fault, good);
                     });
    }

    // Process 5000 made on the device; the server creates it as 801 unless `failCreation`.
    void queueCreation()
    {
        // Keyed by the device's own id, 5000, which the other queued work of that process refers
        // to until the server gives 801.
        offline::OfflineQueue(offline::kCreationBox)
                .put(MapKey(qint64(5000)),
                     jsonObject(R"({"processModeleId": 3, "processId": 5000, "tableauId": 2})"));
        server.route("POST", "/api/v3/process/create", [this](const RecordedRequest &) {
            // Read at each request, so a test lets the creation through by clearing the flag
            // between two runs.
            if (failCreation)
                return FakeAnswer::json(QByteArray(R"({"message": "down"})"), 500);
            return FakeAnswer::json(QByteArray(
                    R"({"content": {"id": 801, "processModele": {"id": 3, "libelle": "W"}}})"));
        });
    }

    RecordingView engine;
    FakeServer server;
    ApiClient client;
    // Handed to the writers of local files, so the time they see does not change during a test.
    FixedClock clock{kReplaysNow};
    std::unique_ptr<offline::OfflineReplay> replay;
    QMap<QString, int> attempts;
    QMap<QString, int> accepted; // taken by the server
    QMap<QString, Fault> faults;
    bool failCreation = false;

private:
    bool m_snapshotTaken = false;
    // The folders are declared before the store and its users, so they are removed only after
    // these are closed.
    QTemporaryDir m_dir;
    QTemporaryDir m_snapshot;
    QTemporaryDir m_files;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ScopedBoxStore> m_use;
    // The box classes the queues take, over the store open now.
    std::unique_ptr<Registry> m_boxes;
};

QStringList replayKeys(const char *box)
{
    QStringList out;
    // The keys come in the box's order, by key text and not by time of queueing: "5000-element-32"
    // stands before "801-element-31". The expected lists are written in that order.
    for (const auto &[k, v] : offline::OfflineQueue(box).entries())
        out.append(k.toString());
    return out;
}

// ---- signatures ----

const QByteArray kRegistered = R"({"id": 900, "content": "ok", "processId": 2500,
    "utilisateur": {"id": 7, "nom": "Dupont", "prenom": "Jean"}})";

// Whatever is signed, the server gives the same good answer with id 900, so a test tells the
// signatures apart by the request's label and not by the answer.
class SignatureReplay : public QueueReplayTest
{
protected:
    void SetUp() override
    {
        QueueReplayTest::SetUp();
        serve("POST", "/api/v2/signature/register", &labelOf, kRegistered);
    }

    // "e31" for the signature of element 31, "s40" for that validating step 40.
    static QString labelOf(const RecordedRequest &r)
    {
        const ValueMap body = parseJson(r.body).toMap();
        // An element's signature and a step's go to the same path. Only the first has a
        // metrique_id in its body, so that field decides the label.
        if (body.contains("metrique_id"))
            return QStringLiteral("e%1").arg(body.value("metrique_id").toInt());
        return QStringLiteral("s%1").arg(body.value("step_id").toInt());
    }

    void queueElement(qint64 processId, qint64 elementId, const char *tab = nullptr)
    {
        // The event is what the device keeps about the signature and the body is what will be
        // sent. Both must name the same process, element and signer.
        OfflineElementSignature event;
        event.processId = processId;
        event.elementId = elementId;
        event.signer.id = 7;
        ValueMap body;
        body.insert("content", "ok");
        body.insert("metrique_id", elementId);
        body.insert("process_id", processId);
        body.insert("userNominative", 7);
        if (tab) {
            ProviderService t;
            t.id = QString::fromLatin1(tab);
            event.tab = t;
            ValueMap tabMap;
            tabMap.insert("id", t.id);
            body.insert("tab", tabMap);
        } else {
            // The key stays in the body without a tab too, with an empty value.
            body.insert("tab", Value());
        }
        ProcessSignatureService::saveLocalSignature(event, body);
    }

    void queueStep(qint64 processId, qint64 stepId)
    {
        ValueMap body;
        body.insert("etat_etape", "sign");
        body.insert("process_id", processId);
        body.insert("step_id", stepId);
        body.insert("tab", Value());
        // Process 2600 and step 40 give the key "2600-step-40", in the same box as the element
        // signatures.
        ProcessSignatureService::saveLocalValidSignature({processId, stepId, std::nullopt}, body);
    }
};

TEST_F(SignatureReplay, EachIsRegisteredOnceAndOneThatFailsHoldsBackOnlyItsProcess)
{
    struct Case
    {
        const char *name;
        Fault fault;
        // In key order, so the element signatures of a process come before its step signatures.
        QStringList keptAfterFirstRun;
    };
    const Case cases[] = {
            // The server is lost: nothing more is tried in this run.
            {"socket error",
             Fault::socket,
             {"2500-element-32", "2500-element-34", "2600-element-33", "2600-step-40"}},
            // Element 34 of the same process waits behind it; process 2600 goes on.
            {"500", Fault::status500, {"2500-element-32", "2500-element-34"}},
            {"empty answer", Fault::empty, {"2500-element-32", "2500-element-34"}},
            {"refused", Fault::refused, {"2500-element-32", "2500-element-34"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counters belong to the fixture and would otherwise add up over the cases.
        attempts.clear();
        accepted.clear();
        // Element 31 goes before the failing one and 34 after it. With a 500, 31 is taken, 32
        // fails, 34 is held back, and 33 and step 40 of process 2600 still go, which leaves 32 and
        // 34.
        faults = {{"e32", c.fault}};
        for (qint64 element : {31, 32, 34})
            queueElement(2500, element);
        queueElement(2600, 33);
        queueStep(2600, 40);

        const ReplaySummary first = replayQueues();
        EXPECT_EQ(replayKeys(offline::kSignatureBox), c.keptAfterFirstRun);
        // Only a lost connection counts as unreachable. The other three faults are answers, so the
        // run goes on to the other process.
        EXPECT_EQ(first.unreachable, c.fault == Fault::socket);
        // Held back means never sent: a request for 34 that failed would leave the same queue but
        // show here as 1.
        EXPECT_EQ(attempts.value("e34"), 0);

        faults.clear();
        if (c.fault == Fault::refused) {
            // Listed for the user with the server's reason, and not sent again by itself.
            const std::optional<offline::WaitingWork> refused
                    = listed(offline::kElementSignatureQueue, "2500-element-32");
            ASSERT_TRUE(refused);
            EXPECT_TRUE(refused->refused);
            EXPECT_EQ(refused->status, 400);
            EXPECT_EQ(refused->reason, QStringLiteral("refusé par le serveur"));
            EXPECT_EQ(refused->work.label,
                      QStringLiteral("Signature d'un élément du processus (2500)"));
            // A refused entry goes on holding back element 34, so this run has nothing to send
            // although the fault is gone.
            EXPECT_EQ(replayQueues().sent, 0);
            EXPECT_EQ(attempts.value("e32"), 1);
            // No other run follows before the queue is checked, so the retry must send 32 and then
            // also 34, which was waiting behind it.
            runSync(replay->retry(offline::kElementSignatureQueue, MapKey("2500-element-32")));
        } else {
            // These faults are not refusals, so a plain second run tries the entry again.
            replayQueues();
        }
        EXPECT_TRUE(offline::OfflineQueue(offline::kSignatureBox).isEmpty());
        // A count of 2 would mean that something taken in the first run was sent again. Element
        // 31, for one, must have left the queue as soon as it was taken.
        EXPECT_EQ(accepted,
                  (QMap<QString, int>{{"e31", 1}, {"e32", 1}, {"e33", 1}, {"e34", 1}, {"s40", 1}}));
        EXPECT_TRUE(replay->waiting().isEmpty());

        // Nothing queued: nothing sent.
        const qsizetype sent = server.requests().size();
        EXPECT_EQ(replayQueues().sent, 0);
        EXPECT_EQ(server.requests().size(), sent);
    }
}

TEST_F(SignatureReplay, AStepSignatureOfAQueuedValidationGoesJustBeforeItTheOthersOnTheirOwn)
{
    server.route(
            "PUT", "/api/v3/process/sign",
            FakeAnswer::json(QByteArray(
                    R"({"content": {"id": 2500, "processModele": {"id": 3, "libelle": "W"}}})")));
    // Same process and step as the signature queued below. That match is what ties the two
    // together; step 40 of process 2600 has no such validation.
    offline::OfflineQueue(offline::kActionBox)
            .put(MapKey(offline::validationKey(2500, 41, std::nullopt)),
                 jsonObject(R"({"id": 2500, "processId": 2500, "stepId": 41,
                     "actionType": "validated"})"));
    queueStep(2500, 41);
    queueStep(2600, 40);
    // The one of the validation is listed with it, not as a signature of its own.
    QStringList signatures;
    for (const offline::WaitingWork &w : replay->waiting()) {
        if (w.queue == offline::kStepSignatureQueue)
            signatures.append(w.work.key.toString());
    }
    EXPECT_EQ(signatures, QStringList{"2600-step-40"});

    EXPECT_EQ(replayQueues().left(), 0);
    QStringList sent;
    // The requests are kept in order of arrival. The validation's path is checked first because
    // its body is no signature and `labelOf` would give it a misleading label.
    for (const RecordedRequest &r : server.requests())
        sent.append(r.path == u"/api/v3/process/sign" ? QStringLiteral("validation 41")
                                                      : labelOf(r));
    // The validation needs its signature on the server first, so 41 goes as a pair. Step 40
    // follows with the signatures that go on their own.
    EXPECT_EQ(sent, (QStringList{"s41", "validation 41", "s40"}));
    EXPECT_TRUE(offline::OfflineQueue(offline::kSignatureBox).isEmpty());
}

TEST_F(SignatureReplay, ARegisteredSignatureShowsInItsOwnOpenProcessOnly)
{
    // Stands for the signature shown when the user signed offline: same signer as the queued one,
    // with an id the server did not give.
    SignatureModel earlier;
    earlier.id = -1;
    earlier.utilisateur.id = 7;
    SignatureModel otherSigner;
    otherSigner.id = 5;
    otherSigner.utilisateur.id = 8;

    struct Case
    {
        const char *name;
        qint64 openId;
        bool formGone;
        bool shown;
    };
    const Case cases[] = {
            {"its process is open", 2500, false, true},
            {"another process is open", 7, false, false},
            {"the form is gone", 2500, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sends its entry, so it is queued again for the next one under the same key.
        queueElement(2500, 31);
        Process open;
        open.id = c.openId;
        // The groups are keyed by the element's id as text, here 31, the element that is signed.
        open.signatures = SignatureGroups{{"31", {otherSigner, earlier}}};
        engine.open = open;
        engine.statuses.clear();
        // In the last case the open process still matches, so only the missing holder can keep the
        // change from being shown.
        engine.gone = c.formGone;

        // What is open makes no difference to the sending: the signature goes in all three cases.
        EXPECT_EQ(replayQueues().sent, 1);
        const QList<SignatureModel> &list = engine.open->signatures->value("31");
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(list[1].id, c.shown ? 900 : -1) << "the placeholder gives way to the server's";
        EXPECT_EQ(list[0].id, 5);
        // The status stays the replay's.
        EXPECT_EQ(engine.statuses,
                  c.shown ? QList<std::optional<StatusEnum>>{std::nullopt}
                          : QList<std::optional<StatusEnum>>{});
    }
}

TEST_F(SignatureReplay, ARestartMidReplaySendsOnlyWhatWasNotRegistered)
{
    for (qint64 element : {31, 32, 33})
        queueElement(2500, element);
    // The program stops while the second signature is on its way.
    faults = {{"e32", Fault::snapshot}};
    // The snapshot fault ends as a dropped connection, so element 33 is not tried in this run.
    EXPECT_TRUE(replayQueues().unreachable);

    faults.clear();
    restartFromSnapshot();
    // Element 31 is already missing from the copied files, so its removal reached the disk before
    // the request for 32 was sent. Were removals written only at the end of a run, a restart would
    // send 31 twice.
    EXPECT_EQ(replayKeys(offline::kSignatureBox),
              (QStringList{"2500-element-32", "2500-element-33"}));
    EXPECT_EQ(replayQueues().left(), 0);
    // Element 32 was tried twice, but its first request was never taken and so counts once here.
    EXPECT_EQ(accepted, (QMap<QString, int>{{"e31", 1}, {"e32", 1}, {"e33", 1}}));
}

TEST(SignatureMerge, SameSignerAndTabReplacesOtherwiseAppends)
{
    SignatureModel inTab;
    inTab.id = 1;
    inTab.utilisateur.id = 7;
    inTab.tab = jsonObject(R"({"id": "p7"})");
    SignatureModel noTab;
    noTab.id = 2;
    noTab.utilisateur.id = 7;
    const SignatureGroups start{{"31", {inTab, noTab}}};
    // Has no signer or tab of its own: the merge looks for the one to replace by the arguments it
    // is given, not by the new signature's fields.
    SignatureModel fresh;
    fresh.id = 3;

    struct Case
    {
        const char *name;
        qint64 signer;
        std::optional<QString> tab;
        QList<qint64> ids;
    };
    // A signature without a tab matches only a call without one. So signer 7 with tab p7 replaces
    // id 1 and gives 3, 2, while signer 7 with no tab replaces id 2 and gives 1, 3. The replaced
    // one keeps its place in the list, and a new one goes last.
    const Case cases[] = {
            {"same signer and tab", 7, QStringLiteral("p7"), {3, 2}},
            {"same signer, no tab", 7, std::nullopt, {1, 3}},
            {"same signer, other tab", 7, QStringLiteral("p9"), {1, 2, 3}},
            {"other signer", 8, QStringLiteral("p7"), {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SignatureGroups merged
                = ProcessSignatureService::mergeSignature(start, 31, c.signer, c.tab, fresh);
        QList<qint64> ids;
        for (const SignatureModel &s : merged.value("31"))
            ids.append(s.id);
        EXPECT_EQ(ids, c.ids);
    }
    // An element with no group yet gets one, holding just the new signature.
    EXPECT_EQ(ProcessSignatureService::mergeSignature({}, 40, 7, std::nullopt, fresh)
                      .value("40")
                      .size(),
              1);
}

// ---- work on a process created offline ----

TEST_F(SignatureReplay, RisksSignaturesAndFilesOfAProcessCreatedOfflineWaitForItAndGoUnderItsId)
{
    queueCreation();
    failCreation = true;
    queueElement(5000, 31);
    ProcessRiskService::saveRiskProcess(
            jsonObject(R"({"risk_item": {"tmpId": 1, "processId": 5000}})"), 5000);
    QStringList sent;
    server.route("POST", "/api/process/bulk_risks", [&sent](const RecordedRequest &r) {
        // Notes the process id as it arrives, so a risk sent too early, or without the rewrite,
        // would read "risk of 5000".
        sent.append(QStringLiteral("risk of ")
                    + parseJson(r.body).toList().value(0)["risk_item"]["processId"].textForm());
        return FakeAnswer::json(QByteArray("[]"));
    });
    server.route("POST", "/api/fichier/uploadAll",
                 FakeAnswer::json(QByteArray(R"([{"id": 1, "path": "/up/pic.png"}])")));
    // Captured by reference and read at each upload, so clearing it below lets the next one
    // through.
    bool failFile = true;
    server.route("POST", "/api/process_detail_fichier/upload",
                 [&sent, &failFile](const RecordedRequest &r) {
                     if (failFile)
                         return FakeAnswer::json(QByteArray(R"({"message": "down"})"), 500);
                     // Only an upload that is taken is noted in `sent`. The failed one shows in
                     // the server's own list of requests.
                     for (const auto &part : r.parts) {
                         if (part.name == u"process_id")
                             sent.append(QStringLiteral("file of ") + QString::fromUtf8(part.data));
                     }
                     return FakeAnswer::json(QByteArray(R"({"id": 501, "fileId": 601,
                         "nom": "p.png", "path": "/files/p.png"})"));
                 });
    OfflineFileFrame frame;
    frame.processId = 5000;
    frame.stepId = 40;
    OfflineUpload upload;
    upload.sourceFile = writeFile("photo.jpg", "SRC");
    upload.secondFile = writeFile("drawn.png", "DRAWN");
    upload.elementId = 31;
    upload.eventData = jsonObject(R"({"titre": "photo", "tracks": [{"type": "image"}]})");
    // The new file comes last in the returned list. Its local id is kept because it is part of the
    // queue key, which is built again below.
    const qint64 localFile = ProcessUploadFileService::saveLocalFile(
                                     upload, jsonObject(R"({"process_id": 5000, "metrique_id": 31,
                                         "tracks": [{"type": "image"}]})"),
                                     frame, QStringLiteral("image"), clock)
                                     .last()
                                     .id;

    // The creation fails: nothing about the process goes.
    const ReplaySummary first = replayQueues();
    // Only the creation was tried and kept. The risk, the signature and the file are the three
    // that wait for it.
    EXPECT_EQ(first.kept, 1);
    EXPECT_EQ(first.waiting, 3);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(attempts.value("e31"), 0);
    EXPECT_TRUE(server.requestsTo("/api/process_detail_fichier/upload").isEmpty());

    // Created; the upload fails: the file stays, under the server id.
    failCreation = false;
    const ReplaySummary second = replayQueues();
    // The creation, the rewrite of the waiting work and its sending all happen in one run, so the
    // upload is already tried here, and fails once.
    EXPECT_EQ(server.requestsTo("/api/process_detail_fichier/upload").size(), 1);
    // Pairs the local id with the server's, so a caller that still holds 5000 can move to 801.
    EXPECT_EQ(second.created,
              (QList<std::pair<offline::WorkRef, qint64>>{{{offline::kProcessWork, 5000}, 801}}));
    EXPECT_EQ(sent, QStringList{"risk of 801"});
    EXPECT_EQ(accepted, (QMap<QString, int>{{"e31", 1}}));
    const QList<RecordedRequest> registered = server.requestsTo("/api/v2/signature/register");
    ASSERT_EQ(registered.size(), 1);
    // The id is changed inside the stored body as well as in the key, since the body is what the
    // server receives.
    EXPECT_EQ(parseJson(registered[0].body)["process_id"], Value(801));
    EXPECT_TRUE(offline::OfflineQueue(offline::kSignatureBox).isEmpty());
    // The risks are kept as a cache value and not in a queue box. It is a map while risks wait, so
    // anything else means they are gone.
    EXPECT_FALSE(offline::cacheValue(offline::kRisksCacheKey).isMap());
    // Only the process part of the key changes: the element and the local file id stay as they
    // were queued.
    const QString fileKey = offline::fileKey(801, 31, localFile);
    EXPECT_EQ(replayKeys(offline::kFileBox), QStringList{fileKey});
    const std::optional<ValueMap> file
            = offline::OfflineQueue(offline::kFileBox).get(MapKey(fileKey));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->value("processId"), Value(801));
    // Only the fields the form put there: the upload sends each of them.
    EXPECT_EQ(file->value("map"), Value(jsonObject(R"({"process_id": 801, "metrique_id": 31,
        "tracks": [{"type": "image"}]})")));

    failFile = false;
    EXPECT_EQ(replayQueues().left(), 0);
    EXPECT_EQ(sent, (QStringList{"risk of 801", "file of 801"}));
    // One failed creation and one taken. The third run must not create the process again.
    EXPECT_EQ(server.requestsTo("/api/v3/process/create").size(), 2);
}

// A run stopped after a creation was accepted, before every queue had the server's id: the next
// run finishes the rewrite, and an entry moved twice is not doubled.
TEST(QueuedIdRewrite, MovingAnEntryToItsServerIdIsHarmlessToRunAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::unique_ptr<Store> store = openTestStore(dir.path());
    const ScopedBoxStore use(*store);
    const Value moved = jsonObject(R"({"process_id": 801})");
    offline::OfflineQueue(offline::kSignatureBox)
            .put(MapKey("5000-element-31"), jsonObject(R"({"process_id": 5000})"));
    // With the old key still there, this is a move cut short after the new entry was written and
    // before the old one was removed. Moving again must only drop the old one.
    offline::OfflineQueue(offline::kSignatureBox).put(MapKey("801-element-31"), moved.toMap());
    offline::OfflineQueue(offline::kSignatureBox)
            .put(MapKey("5000-element-32"), jsonObject(R"({"process_id": 5000})"));
    // Other work already under the server's key is not overwritten.
    offline::OfflineQueue(offline::kSignatureBox)
            .put(MapKey("801-element-32"), jsonObject(R"({"process_id": 801, "later": true})"));

    // The last argument is the entry's content under the server's id, which is also what the first
    // new key already holds.
    runSync(offline::moveQueued(offline::kSignatureBox, MapKey("5000-element-31"),
                                MapKey("801-element-31"), moved));
    runSync(offline::moveQueued(offline::kSignatureBox, MapKey("5000-element-32"),
                                MapKey("801-element-32"), moved));

    EXPECT_EQ(replayKeys(offline::kSignatureBox),
              (QStringList{"5000-element-32", "801-element-31", "801-element-32"}));
    // The new key is taken by different work, so the entry keeps its old key but receives the
    // moved content. Neither of the two is lost.
    EXPECT_EQ(offline::OfflineQueue(offline::kSignatureBox).get(MapKey("5000-element-32")),
              moved.toMap());
    // The id is matched as the whole first part of the key. "50000-31-77" begins with the same
    // digits but belongs to another process, so it is left alone.
    EXPECT_EQ(offline::keyUnderServerId("5000-31-77", 5000, 801), QStringLiteral("801-31-77"));
    EXPECT_EQ(offline::keyUnderServerId("50000-31-77", 5000, 801), QStringLiteral("50000-31-77"));
}

// ---- files ----

const QString kNewFile = QStringLiteral("/api/process_detail_fichier/upload");
// These paths are also the labels in `attempts`, `accepted` and `faults`, since the file routes
// name an entry by its path.
const QString kDocument = QStringLiteral("/api/v3/process_file/upload");
const QString kDrawing = QStringLiteral("/api/process_detail_fichier/update");
const QString kRecording = QStringLiteral("/api/process_detail_fichier/recorder/update");
const QString kRemove12 = QStringLiteral("/api/v3/process_file/remove/12");

class FileReplay : public QueueReplayTest
{
protected:
    void SetUp() override
    {
        QueueReplayTest::SetUp();
        // The source picture goes here first, and the path in the answer is then written into the
        // upload's tracks. The route is not made by `serve`, so it has no faults and no counts.
        server.route("POST", "/api/fichier/uploadAll",
                     FakeAnswer::json(QByteArray(R"([{"id": 1, "path": "/up/pic.png"}])")));
        const auto byPath = [](const RecordedRequest &r) {
            return r.path;
        };
        serve("POST", kNewFile, byPath,
              R"({"id": 501, "fileId": 601, "nom": "photo.png", "path": "/files/photo.png"})");
        serve("POST", kDocument, byPath,
              R"({"content": {"id": 502, "stepId": 40, "metriqueId": 32,
                  "file": {"id": 602, "nom": "plan.pdf", "path": "/files/plan.pdf"}}})");
        serve("POST", kDrawing, byPath, R"({"id": 12})");
        serve("POST", kRecording, byPath,
              R"({"id": 13, "fileId": 613, "nom": "rec.mp3", "path": "/files/rec.mp3"})");
        serve("DELETE", kRemove12, byPath, R"({"content": 12})");
    }

    // The step is 40 for all of them and the path follows from the name: "plan.jpg" gives
    // "/files/plan.jpg".
    static ProcessFile stored(qint64 id, qint64 elementId, qint64 fileId, const char *nom)
    {
        ProcessFile f;
        f.id = id;
        f.stepId = 40;
        f.metriqueId = elementId;
        Asset a;
        a.id = fileId;
        a.nom = QString::fromLatin1(nom);
        a.path = QStringLiteral("/files/") + a.nom.value();
        f.file = a;
        return f;
    }

    // One entry of each kind for process 2500, queued as the form queues them: a drawn photo
    // on element 31, a library document on 32, a new drawing of file 12 on 33, a new recording
    // of file 13 on 34. Gives the open process with its placeholders.
    Process queueOneOfEach()
    {
        OfflineFileFrame frame;
        frame.processId = 2500;
        frame.stepId = 40;
        // Each writer takes the current list of files and returns the changed one, so the list is
        // handed on from call to call. Skipping one of these assignments would lose its
        // placeholder.
        frame.processFiles = {stored(12, 33, 70, "plan.jpg"), stored(13, 34, 71, "rec.mp3")};

        OfflineUpload upload;
        upload.sourceFile = writeFile("photo.jpg", "SRC");
        upload.secondFile = writeFile("drawn.png", "DRAWN");
        upload.elementId = 31;
        upload.eventData = jsonObject(R"({"titre": "photo", "tracks": [{"type": "image"}]})");
        ValueMap uploadMap = jsonObject(R"({"process_id": 2500, "step_order": -1,
            "metrique_id": 31, "upload_type": 1, "titre": "photo.png", "file_description": "",
            "tracks": [{"type": "image"}]})");
        frame.processFiles = ProcessUploadFileService::saveLocalFile(
                upload, uploadMap, frame, QStringLiteral("image"), clock);

        Document plan;
        plan.nom = QStringLiteral("plan");
        plan.type = QStringLiteral("pdf");
        // Only the asset is used, so the ids of the process file around it do not matter.
        plan.file = stored(0, 0, 5, "plan.pdf").file;
        frame.processFiles = ProcessUploadFileService::saveLocalPDF(
                2500, 32,
                jsonObject(R"({"processId": 2500, "stepId": 40, "metriqueId": 32, "fileId": 5})"),
                5, frame, {plan}, clock);

        OfflineFileUpdate update;
        // Still file 12: the photo and the document were added after the two stored files.
        update.file = frame.processFiles.first();
        update.sourceFile = writeFile("base.jpg", "BASE");
        update.drawnFile = writeFile("drawn2.png", "DRAWN2");
        update.eventData = jsonObject(R"({"titre": "plan", "tracks": [{"type": "image"}]})");
        frame.processFiles = ProcessUploadFileService::updateLocalFile(
                12, update, jsonObject(R"({"process_id": 2500, "step_order": -1, "metrique_id": 33,
                    "upload_type": 1, "titre": "plan.jpg", "file_description": "drawer",
                    "tracks": [{"type": "image"}],
                    "geoData": "{\"coordinates\":null,\"type\":\"point\"}"})"),
                frame, clock);

        // The list of files is not updated here, so the open process keeps file 71 for the
        // recording until the server's answer brings 613.
        ProcessUploadFileService::updateLocalRecorder(
                13, stored(13, 34, 71, "rec.mp3"), writeFile("new.mp3", "REC"),
                jsonObject(R"({"uploadType": 5, "titre": "rec.mp3", "processDetailFichierId": 13,
                    "metricId": 34, "fichierId": 71})"),
                2500);

        Process open;
        open.id = 2500;
        open.processFiles = frame.processFiles;
        return open;
    }

    static QList<qint64> fileIds(const Process &p)
    {
        QList<qint64> ids;
        for (const ProcessFile &f : p.processFiles)
            ids.append(f.id);
        return ids;
    }

    // The elements of the files still queued.
    static QStringList queuedElements()
    {
        QStringList out;
        // The key is process, element and file, so "2500-33-12" gives "33".
        for (const QString &key : replayKeys(offline::kFileBox))
            out.append(key.section(QLatin1Char('-'), 1, 1));
        return out;
    }
};

TEST_F(FileReplay, EachKindIsSentAsItselfWithItsExactForm)
{
    engine.open = queueOneOfEach();
    const QList<qint64> before = fileIds(*engine.open);
    ASSERT_EQ(before.size(), 4);
    // The drawing update moved file 12 from the front to the end, so the list now reads 13, photo,
    // document, 12.
    const qint64 photoPlaceholder = before[1];
    const qint64 documentPlaceholder = before[2];
    ASSERT_EQ(replayKeys(offline::kFileBox).size(), 4);

    const ReplaySummary summary = replayQueues();
    EXPECT_EQ(summary.sent, 4);
    EXPECT_EQ(summary.left(), 0);
    EXPECT_TRUE(offline::OfflineQueue(offline::kFileBox).isEmpty());

    QStringList paths;
    // Four entries make five requests, because the photo needs its source picture uploaded before
    // the file itself.
    for (const RecordedRequest &r : server.requests())
        paths.append(r.path);
    EXPECT_EQ(paths,
              (QStringList{"/api/fichier/uploadAll", kNewFile, kDocument, kDrawing, kRecording}));
    const QList<RecordedRequest> &sent = server.requests();
    // The bytes are those of photo.jpg, but the name and the type sent follow the title photo.png.
    EXPECT_EQ(describe(sent[0]),
              (QStringList{"upload_type=3", "file_img:photo.png:image/png:SRC"}));
    // The path from the first answer, /up/pic.png, now stands in the tracks, and the file part
    // holds the drawn picture. So the order of these two requests cannot be changed.
    EXPECT_EQ(describe(sent[1]),
              (QStringList{"process_id=2500", "step_order=-1", "metrique_id=31", "upload_type=1",
                           "titre=photo.png",
                           "file_description=", R"(tracks=[{"type":"image","path":"/up/pic.png"}])",
                           "file:photo.png:image/png:DRAWN"}));
    // A library document is already on the server, so only ids are sent and there is no file part.
    EXPECT_EQ(describe(sent[2]),
              (QStringList{"processId=2500", "stepId=40", "metriqueId=32", "fileId=5"}));
    // The drawing updates the stored file: it is not uploaded as a new one.
    EXPECT_EQ(describe(sent[3]),
              (QStringList{"id=12", "metricId=33", "fileId=70", "description=drawer",
                           R"(geoData={"coordinates":null,"type":"point"})",
                           R"(tracks=[{"type":"image"}])", "file:plan.jpeg:image/jpeg:DRAWN2"}));
    EXPECT_EQ(describe(sent[4]),
              (QStringList{"uploadType=5", "titre=rec.mp3", "processDetailFichierId=13",
                           "metricId=34", "fichierId=71", "blob:rec.mp3:audio/mpeg:REC"}));

    // The placeholders gave way to the server's files; the recording took the server's file.
    EXPECT_EQ(fileIds(*engine.open), (QList<qint64>{13, 12, 501, 502}));
    // Starting from 13, photo, document, 12, each upload takes out its placeholder and adds the
    // server's file at the end. That gives 13, 12, 501, 502, with the photo at index 2.
    const ProcessFile &photo = engine.open->processFiles[2];
    EXPECT_EQ(photo.stepId, 40);
    EXPECT_EQ(photo.metriqueId, 31);
    EXPECT_EQ(photo.file->id, 601);
    EXPECT_EQ(photo.file->path, QStringLiteral("/files/photo.png"));
    // The entry keeps its id 13 and only the file inside it changes, from 71 to 613.
    EXPECT_EQ(engine.open->processFiles[0].file->id, 613);
    // Shows that the placeholders had other ids, so the list above cannot match just because
    // nothing was replaced.
    EXPECT_NE(photoPlaceholder, 501);
    EXPECT_NE(documentPlaceholder, 502);
    // The status stays the replay's.
    EXPECT_EQ(engine.statuses,
              (QList<std::optional<StatusEnum>>{std::nullopt, std::nullopt, std::nullopt}));
    // The files written for the requests went with them.
    EXPECT_EQ(replayFolderCount(), 0);
}

TEST_F(FileReplay, EachIsSentOnceAndOneThatFailsHoldsBackTheLaterFilesOfItsProcess)
{
    struct Case
    {
        const char *name;
        QString faultAt;
        Fault fault;
        QStringList kept; // by element
    };
    // The four entries go in the order 31, 32, 33, 34 and belong to one process, so whatever the
    // fault is, the failing one and all after it are kept. A fault on the drawing leaves 33 and
    // 34.
    const Case cases[] = {
            {"socket error", kDocument, Fault::socket, {"32", "33", "34"}},
            {"500", kDocument, Fault::status500, {"32", "33", "34"}},
            {"empty answer", kDocument, Fault::empty, {"32", "33", "34"}},
            {"refused", kDocument, Fault::refused, {"32", "33", "34"}},
            {"drawing answered empty", kDrawing, Fault::empty, {"33", "34"}},
            {"recording answered empty", kRecording, Fault::empty, {"34"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        attempts.clear();
        accepted.clear();
        faults = {{c.faultAt, c.fault}};
        engine.open = queueOneOfEach();

        const ReplaySummary first = replayQueues();
        EXPECT_EQ(queuedElements(), c.kept);
        // The request files must be removed after a failure too, not only after a success.
        EXPECT_EQ(replayFolderCount(), 0);
        EXPECT_EQ(first.unreachable, c.fault == Fault::socket);
        // The files waiting behind the refused one are not counted as refused.
        EXPECT_EQ(first.refused, c.fault == Fault::refused ? 1 : 0);

        faults.clear();
        if (c.fault == Fault::refused) {
            EXPECT_EQ(replayQueues().sent, 0);
            // The first key is the refused document, since element 32 sorts before 33 and 34.
            const QString key = replayKeys(offline::kFileBox).value(0);
            const std::optional<offline::WaitingWork> refused = listed(offline::kFileQueue, key);
            ASSERT_TRUE(refused);
            EXPECT_TRUE(refused->refused);
            EXPECT_EQ(refused->reason, QStringLiteral("refusé par le serveur"));
            // The retry has to go on to the two files behind this one: the queue is checked with
            // no other run in between.
            runSync(replay->retry(offline::kFileQueue, MapKey(key)));
        } else {
            replayQueues();
        }
        EXPECT_TRUE(offline::OfflineQueue(offline::kFileBox).isEmpty());
        EXPECT_EQ(accepted,
                  (QMap<QString, int>{
                          {kNewFile, 1}, {kDocument, 1}, {kDrawing, 1}, {kRecording, 1}}));
    }
}

TEST_F(FileReplay, QueuedNamesStayInsideTheReplayFolder)
{
    // Written by hand: the queue's own writers already cut names, an older or foreign record
    // may not have.
    ValueMap entry = jsonObject(R"({"uploadType": 1, "id": 77, "type": "image", "metricId": 31,
        "stepId": 40, "processId": 2500, "name": "../../../evil.png",
        "map": {"process_id": 2500, "titre": "evil.png", "tracks": [{"type": "image"}]}})");
    // Queued files are kept as base64 text inside the entry, so the replay has to write them out
    // again under a name before sending.
    entry.insert("file", QString::fromLatin1(QByteArray("SRC").toBase64()));
    entry.insert("drawedFile", QString::fromLatin1(QByteArray("DRAWN").toBase64()));
    offline::OfflineQueue(offline::kFileBox).put(MapKey("2500-31-77"), entry);

    EXPECT_EQ(replayQueues().sent, 1);
    // One request for the source picture and one for the file, so the entry is sent despite its
    // name.
    ASSERT_EQ(server.requests().size(), 2);
    // Part 0 is upload_type and part 1 is the picture. The folders of the queued name are gone and
    // only its last part is left.
    EXPECT_EQ(server.requests()[0].parts.value(1).fileName, QStringLiteral("evil.png"));
    const QDir temp(QDir::tempPath());
    EXPECT_FALSE(QFile::exists(temp.absoluteFilePath(QStringLiteral("evil.png"))));
    EXPECT_FALSE(QFile::exists(temp.absoluteFilePath(QStringLiteral("../evil.png"))));
    EXPECT_EQ(replayFolderCount(), 0);
}

TEST_F(FileReplay, ATitleTooLongForAFileNameIsCutAndHoldsNoOtherFileBack)
{
    // 134 characters, but each é takes two bytes in UTF-8: 260 and 4 more for ".png" make 264,
    // over the 255 checked below. A limit counted in characters would not notice.
    const QString title = QString(130, QChar(0xe9)) + QStringLiteral(".png");
    // Both belong to one process and 77 sorts first, so if its file could not be written, 78 would
    // be held back behind it.
    for (const qint64 id : {77, 78}) {
        ValueMap entry = jsonObject(R"({"uploadType": 1, "type": "image", "metricId": 31,
            "stepId": 40, "processId": 2500,
            "map": {"process_id": 2500, "tracks": [{"type": "image"}]}})");
        entry.insert("id", id);
        entry.insert("name", id == 77 ? title : QStringLiteral("b.png"));
        entry.insert("file", QString::fromLatin1(QByteArray("SRC").toBase64()));
        entry.insert("drawedFile", QString::fromLatin1(QByteArray("DRAWN").toBase64()));
        offline::OfflineQueue(offline::kFileBox)
                .put(MapKey(offline::fileKey(2500, 31, id)), std::move(entry));
    }

    EXPECT_EQ(replayQueues().sent, 2);
    const QList<RecordedRequest> uploads = server.requestsTo(kNewFile);
    ASSERT_EQ(uploads.size(), 2);
    // The first part with a file name is the uploaded file, as the form's plain fields have none.
    // Empty if there is no such part.
    const auto fileNameOf = [](const RecordedRequest &r) {
        for (const auto &part : r.parts) {
            if (!part.fileName.isEmpty())
                return part.fileName;
        }
        return QString();
    };
    const QString sentName = fileNameOf(uploads[0]);
    // Measured in bytes, and the ending has to survive the cut.
    EXPECT_LE(sentName.toUtf8().size(), 255);
    EXPECT_TRUE(sentName.endsWith(QStringLiteral(".png"))) << sentName.toStdString();
    EXPECT_EQ(fileNameOf(uploads[1]), QStringLiteral("b.png"));
}

TEST_F(FileReplay, ARemovalMadeOfflineIsSentOnceAndStaysQueuedUntilTheServerSaysItIsDone)
{
    struct Case
    {
        const char *name;
        Fault fault;
    };
    // An answer without content does not say the file is gone.
    const Case cases[] = {{"500", Fault::status500}, {"empty answer", Fault::empty}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        attempts.clear();
        accepted.clear();
        engine.open = queueOneOfEach();
        // The drawing update of file 12 is still queued: the removal takes its place. The new
        // photo never reached the server: removing it only drops it from the queue.
        const qint64 photoPlaceholder = fileIds(*engine.open)[1];
        // True means there is a request to send to the server, false that dropping the queued
        // upload was enough.
        EXPECT_TRUE(ProcessUploadFileService::saveLocalRemoval(12, 2500, 33));
        EXPECT_FALSE(ProcessUploadFileService::saveLocalRemoval(photoPlaceholder, 2500, 31));
        // Of the four entries, the removal replaced the drawing and the photo was dropped. That
        // leaves the document, the removal and the recording.
        EXPECT_EQ(replayKeys(offline::kFileBox).size(), 3);

        faults = {{kRemove12, c.fault}};
        replayQueues();
        // The document on 32 goes before the removal and is taken. The failed removal then keeps
        // itself and holds back the recording on 34.
        EXPECT_EQ(queuedElements(), (QStringList{"33", "34"}));

        faults.clear();
        EXPECT_EQ(replayQueues().left(), 0);
        EXPECT_TRUE(offline::OfflineQueue(offline::kFileBox).isEmpty());
        EXPECT_EQ(accepted.value(kRemove12), 1);
        // Neither the replaced drawing nor the dropped photo may reach the server, in the first
        // run or the second.
        EXPECT_EQ(accepted.value(kDrawing), 0);
        EXPECT_EQ(accepted.value(kNewFile), 0);
        EXPECT_TRUE(server.requestsTo(kRemove12).last().body.isEmpty());
        // The open process no longer shows the removed file, whatever it showed meanwhile.
        EXPECT_FALSE(fileIds(*engine.open).contains(12));
    }
}

TEST_F(FileReplay, ARemovalOfAFileTheServerNoLongerHasLeavesTheQueue)
{
    // Takes the place of the answer set for this path in SetUp.
    server.route("DELETE", kRemove12, [](const RecordedRequest &) {
        return FakeAnswer::json(QByteArray(R"({"message": "not found"})"), 404);
    });
    EXPECT_TRUE(ProcessUploadFileService::saveLocalRemoval(12, 2500, 33));

    const ReplaySummary summary = replayQueues();
    // A 404 to a removal means that what was asked for is already so. It counts as sent, where
    // another refusal would stay listed for the user.
    EXPECT_EQ(summary.sent, 1);
    EXPECT_EQ(summary.refused, 0);
    EXPECT_TRUE(offline::OfflineQueue(offline::kFileBox).isEmpty());
    EXPECT_EQ(server.requestsTo(kRemove12).size(), 1);
}

TEST_F(FileReplay, ARestartMidReplaySendsOnlyWhatWasNotAccepted)
{
    // The returned process is not given to the engine, so the files are sent with no process open.
    queueOneOfEach();
    faults = {{kDrawing, Fault::snapshot}};
    EXPECT_TRUE(replayQueues().unreachable);

    faults.clear();
    restartFromSnapshot();
    // The photo and the document had left the files on disk before the drawing was sent. The
    // drawing was still on its way, so it is kept along with the recording behind it.
    EXPECT_EQ(replayKeys(offline::kFileBox), (QStringList{"2500-33-12", "2500-34-13"}));
    EXPECT_EQ(replayQueues().left(), 0);
    // The drawing's dropped request was not taken, so its one accepted request is the one made
    // after the restart.
    EXPECT_EQ(accepted,
              (QMap<QString, int>{{kNewFile, 1}, {kDocument, 1}, {kDrawing, 1}, {kRecording, 1}}));
}

} // namespace
