/*
 * Replays queued process work through the real services against a fake HTTP server, and checks
 * which requests arrive, in which order and with which ids, and what stays on the device. Tests
 * write JSON straight into the queue boxes, replay, then read the server's list of applied work,
 * its recorded requests and the boxes. Faults are injected through server.fault, which is asked
 * with the path of a request and says how that request fails. The fixture's store lives in files,
 * so a test can copy them in the middle of a replay and open the copy, as a program does after
 * being killed.
 */
#include "services/offline/process_replay_service.h"

#include "blocs/process_form/process_formula_calls.h"
#include "blocs/process_form/process_formula_routines.h"
#include "blocs/shell/shell_steps.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/json.h"
#include "core/registry.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_queues.h"
#include "services/offline/process_signature_service.h"
#include "services/offline/queue_replay.h"
#include "storages/abstract_box.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/own_temporary_folder.h"
#include "support/process_queue_server.h"
#include "support/test_store.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// A store over files that a test can "restart": the files as a crash would leave them are
// copied away at a chosen moment, and a new store is opened from the copy.
class ReplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_crash.isValid());
        open(m_home.path());
        ASSERT_TRUE(server.listen());
        client.setBaseUrl(server.http.baseUrl());
        // Low limits, so that a request left hanging by a fault fails long before the 60000 that
        // the replay helpers allow for a whole run.
        client.setTimeouts(3000, 2500);
        // The queues registered by the process engine's steps are built from this registry, so the
        // client has to be in it before allQueues() is called.
        m_registry.use<ApiClient>(client);
    }

    void TearDown() override
    {
        // The replay goes before the store its queues work on, and the scope before the store it
        // refers to.
        m_all.reset();
        m_use.reset();
        m_store.reset();
    }

    void open(const QString &folder)
    {
        // Everything built on the old store goes before the new one opens, the replay of
        // allQueues() included, so nothing but the files survives a restart. References got from
        // box() before this call must not be used after it.
        m_all.reset();
        m_use.reset();
        m_store.reset();
        m_store = openTestStore(folder);
        m_use = std::make_unique<ScopedBoxStore>(*m_store);
        m_folder = folder;
    }

    Store &store() { return *m_store; }

    // The box files as they are now: what a program killed at this moment leaves.
    void takeCrashImage()
    {
        QDir from(m_folder);
        for (const QString &name : from.entryList({"*.box", "*.boxc"}, QDir::Files)) {
            // QFile::copy() does not overwrite, so the file of an earlier image has to be removed
            // first. The store stays open meanwhile: what it has not yet written to its files is
            // missing from the image, as after a kill.
            QFile::remove(m_crash.path() + QLatin1Char('/') + name);
            ASSERT_TRUE(QFile::copy(from.filePath(name), m_crash.path() + QLatin1Char('/') + name));
        }
    }

    void restartFromCrashImage() { open(m_crash.path()); }

    Box &box(const char *name) { return m_store->box(QString::fromLatin1(name)); }

    // Keys as text, in the order the box gives them; the tests compare whole lists, so that order
    // matters to them.
    QStringList keys(const char *name)
    {
        QStringList out;
        for (const MapKey &k : box(name).keys())
            out.append(k.toString());
        return out;
    }

    void put(const char *name, MapKey key, const char *json)
    {
        // Waits for the write, so that entries are in the box before a test goes on and `json`
        // need only live as long as this call.
        runSync(box(name).put(std::move(key), jv(json)));
    }

    // Work of every kind, for existing processes 10 and 11 and for three created offline:
    // 5000 and 7000, and 6000, a child of 5000. 5000 holds an activity instance created offline.
    void queueWork()
    {
        // The creation holds an older value of element 1 than the data box below ("old" against
        // "b"), which shows whether the creation is sent with the latest saved values.
        put(offline::kCreationBox, 5000,
            R"({"processModeleId":3,"processId":5000,"tableauId":2,"rawData":{"1":"old"}})");
        // The parent is named by its local id, so this creation can go only after 5000 has its
        // server id.
        put(offline::kCreationBox, 6000,
            R"({"processModeleId":3,"processId":6000,"parentId":5000,"tableauId":2})");
        put(offline::kCreationBox, 7000, R"({"processModeleId":3,"processId":7000,"tableauId":2})");

        put(offline::kDataBox, 10,
            R"({"id":10,"processId":10,"processModeleId":3,"rawData":{"1":"a"}})");
        // The 900 under element 55 and step 41 is the local id of the activity instance queued
        // below; it has to change along with the process id.
        put(offline::kDataBox, 5000,
            R"({"id":5000,"processId":5000,"processModeleId":3,"rawData":{"1":"b","55":{"41":900}}})");
        put(offline::kDataBox, 6000,
            R"({"id":6000,"processId":6000,"processModeleId":3,"rawData":{"1":"c"}})");

        // Process 10 has two actions, a forward and then a validation, which must reach the server
        // in this order.
        put(offline::kActionBox, QStringLiteral("10-40-forwarded"),
            R"({"id":10,"processId":10,"stepId":40,"actionType":"forwarded","tab":{"id":"t1"}})");
        put(offline::kActionBox, offline::validationKey(10, 44, std::nullopt),
            R"({"id":10,"processId":10,"stepId":44,"actionType":"validated"})");
        put(offline::kActionBox, offline::validationKey(5000, 41, std::nullopt),
            R"({"id":5000,"processId":5000,"stepId":41,"actionType":"validated"})");
        put(offline::kActionBox, offline::validationKey(11, 42, std::nullopt),
            R"({"id":11,"processId":11,"stepId":42,"actionType":"validated"})");
        // A validation for a tab has the tab in its key: this one becomes "6000-43-p7-validated".
        put(offline::kActionBox, offline::validationKey(6000, 43, QStringLiteral("p7")),
            R"({"id":6000,"processId":6000,"stepId":43,"actionType":"validated","tab":{"id":"p7"}})");

        // Unlike the other queues, assignments share one map under a single cache key, so
        // queuesEmpty() looks for the absence of that key instead of an empty box.
        ValueMap assignments;
        assignments.insert(
                MapKey(offline::assignmentKey(6000, 31)),
                jv(R"({"tableauId":2,"parents":[{"id":10}],"process":{"id":6000},"metricId":31})"));
        assignments.insert(
                MapKey(offline::assignmentKey(11, 32)),
                jv(R"({"tableauId":2,"parents":[{"id":10}],"process":{"id":11},"metricId":32})"));
        runSync(box(offline::kCacheBox).put(MapKey(offline::kAssignmentsCacheKey), assignments));

        // The instance exists twice, as a stored record and as an entry of the creation queue,
        // both under 900. Its process, step and metric point at the very cell of 5000's saved
        // values that holds 900.
        ActivityInstance instance;
        instance.id = 900;
        instance.activityId = 4;
        instance.processId = 5000;
        instance.stepId = 41;
        instance.metricId = 55;
        runSync(ActivityInstanceBox::instance().putAwaited(MapKey(900), instance));
        put(offline::kActivityInstanceCreationBox, 900, R"({"id":900,"activiteId":4})");
    }

    bool queuesEmpty()
    {
        return box(offline::kCreationBox).isEmpty() && box(offline::kDataBox).isEmpty()
                && box(offline::kActionBox).isEmpty()
                && !box(offline::kCacheBox).containsKey(MapKey(offline::kAssignmentsCacheKey))
                && box(offline::kActivityInstanceCreationBox).isEmpty();
    }

    ProcessReplayResult replay()
    {
        // A new service for each call: nothing passes from one replay to the next except what the
        // boxes hold, so repeated calls also test what was recorded.
        ProcessBox processes(*m_store);
        ActivityInstanceBox instances(*m_store);
        ProcessReplayService service(client, processes, instances);
        return runSync(service.replay(), 60000);
    }

    // With the signature queues as well, as the program has them.
    ProcessReplayResult replayWithSignatures()
    {
        ProcessBox processes(*m_store);
        ActivityInstanceBox instances(*m_store);
        // Declared after the two boxes handed to its queues, so it is destroyed before them.
        offline::OfflineReplay all;
        offline::addProcessQueues(all, client, processes, instances);
        offline::addSignatureQueues(all, client, processes, {});
        all.setSessionUser(ProcessReplayService::kStandAloneUser);
        ProcessReplayService service(all);
        return runSync(service.replay(), 60000);
    }

    // The work of one process in the order the server applied it.
    static QStringList of(const QStringList &work, const QString &id)
    {
        QStringList out;
        for (const QString &w : work) {
            // The space before the id keeps "10" from matching an entry that ends in "110". The id
            // is the last word of an entry, so a step number in the middle does not match.
            if (w.endsWith(QLatin1Char(' ') + id))
                out.append(w);
        }
        return out;
    }

    // Every queue the process form engine registers, in the program's order.
    offline::OfflineReplay &allQueues()
    {
        // Built on first use and kept until the store is reopened, so waiting(), retry() and
        // discard() speak to the same replay that made the earlier runs and knows their refusals.
        if (!m_all) {
            m_all = std::make_unique<offline::OfflineReplay>();
            ShellSteps steps;
            registerProcessEngineSteps(steps);
            steps.queues.run(m_registry, *m_all);
            m_all->setSessionUser(ProcessReplayService::kStandAloneUser);
        }
        return *m_all;
    }

    offline::ReplaySummary replayAll() { return runSync(allQueues().run(), 60000); }

    // A routine picture taken offline in process `process`, under the key its rows hold.
    QString queuePicture(qint64 process)
    {
        // The time in the key is fixed, so a second picture for the same process takes the same
        // key and replaces the first.
        const QString key = offline::routineImageKey(process, 55, 1700000000000);
        // The temporary byte array lasts until the end of the full expression, which includes the
        // wait inside put(). The image is stored as base64 of "PNG", and the upload must carry the
        // decoded bytes.
        put(offline::kRoutineImageBox, key,
            QStringLiteral(R"({"id":"%1","name":"photo.png.png","image":"%2"})")
                    .arg(key, QString::fromLatin1(QByteArray("PNG").toBase64()))
                    .toUtf8()
                    .constData());
        return key;
    }

    // Values of `process` whose routine rows hold `cell` in their picture column 77, under two
    // elements and in the routine's active copy.
    void queueRoutineValues(qint64 process, const QString &cell)
    {
        // Two cells must survive any replacement: "KEY" in column 78, and "10-55-1" in the picture
        // column of row 2, which resembles a local key without being the queued one.
        QString values = QStringLiteral(R"({"id":%1,"processId":%1,"processModeleId":3,
            "rawData":{"55":{"12":{"manoeuvres":[{"id":1,"77":"CELL","78":"KEY"},
            {"id":2,"77":"10-55-1"}],"gammeActive":{"rawData":[{"id":1,"77":"CELL"}]},"note":"n"}},
            "56":{"12":{"manoeuvres":[{"id":1,"77":"CELL"}]}},"9":1}})")
                                 .arg(process);
        // Fills the three picture cells after the process id is in place, so a percent sign in
        // `cell` would not be taken for a placeholder.
        values.replace(QStringLiteral("CELL"), cell);
        put(offline::kDataBox, process, values.toUtf8().constData());
    }

    // The routine rows' picture cells of a value map, as sent or stored.
    static QList<Value> pictureCells(const Value &rawData)
    {
        // Looks at the first row alone: row 2 holds a text that is not the queued picture's key
        // and is checked separately.
        const auto first = [](const Value &rows) {
            return rows.toList().value(0)["77"];
        };
        return {first(rawData["55"]["12"]["manoeuvres"]),
                first(rawData["55"]["12"]["gammeActive"]["rawData"]),
                first(rawData["56"]["12"]["manoeuvres"])};
    }

    // Each entry holds a single state, and all have the same pointTime, so entries differ by key,
    // equipment, state and process.
    void queueState(const char *key, qint64 equipment, qint64 state, qint64 process)
    {
        put(kEquipmentStateQueueBox, QString::fromLatin1(key),
            QStringLiteral(R"({"pointTime":"2024-03-01 10:00:00","data":[{"equipementId":%1,
                "mcEtatManoeuvreId":%2,"isResetGammeStatus":false,"processId":%3}]})")
                    .arg(equipment)
                    .arg(state)
                    .arg(process)
                    .toUtf8()
                    .constData());
    }

    ProcessServer server;
    ApiClient client;

private:
    Registry m_registry;
    std::unique_ptr<offline::OfflineReplay> m_all;
    QTemporaryDir m_home;
    QTemporaryDir m_crash;
    // Folder of the store now open, from which takeCrashImage() copies: the home folder until a
    // restart, then the crash folder.
    QString m_folder;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ScopedBoxStore> m_use;
};

// Without failures: what goes out, in which order, with which ids.
const QStringList kAllWork = {
        "create 801", // 5000
        "create 802", // 7000
        "create 803", // 6000, once its parent has its server id
        "assign 803",  "assign 11",   "forward_step 40 10", "sign 44 10", "sign 42 11",
        "sign 41 801", "sign 43 803", "values 10",          "values 801", "values 803",
};

} // namespace

// The reference case: every kind of work is queued and nothing fails. It fixes the sequence that
// other tests compare with through kAllWork.
TEST_F(ReplayTest, RequestSequenceAndIdsWithoutFailures)
{
    queueWork();
    const ProcessReplayResult result = replay();

    EXPECT_EQ(server.work, kAllWork);
    EXPECT_TRUE(server.refused.isEmpty()) << server.refused.join(u'\n').toStdString();
    EXPECT_EQ(result.status, StatusEnum::synced);
    // 6000 is created last, once its parent is known, yet the ids do not depend on order: in the
    // tests below, 7000 is 802 even when it is created after 6000.
    EXPECT_EQ(result.createdIds, (QMap<qint64, qint64>{{5000, 801}, {6000, 803}, {7000, 802}}));
    EXPECT_TRUE(queuesEmpty());

    QStringList paths;
    for (const RecordedRequest &r : server.http.requests())
        paths.append(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path);
    // Three creations, two assignments, one forward and four validations take positions 0 to 9, so
    // the reading of the server's values comes at position 10.
    EXPECT_EQ(paths.mid(0, 3), QStringList(3, QStringLiteral("POST /api/v3/process/create")));
    EXPECT_EQ(paths.mid(3, 2), QStringList(2, QStringLiteral("POST /api/process/assign_parents")));
    EXPECT_EQ(paths.at(5), QStringLiteral("PUT /api/v3/process/forward_step"));
    EXPECT_EQ(paths.mid(6, 4), QStringList(4, QStringLiteral("PUT /api/v3/process/sign")));
    // The server's values of the process not created in this run are read first.
    EXPECT_EQ(paths.at(10), QStringLiteral("GET /api/v3/process/get/10"));
    EXPECT_EQ(paths.at(11), QStringLiteral("POST /api/v3/process/sync"));

    // The creation carries the values saved offline and the parent's server id.
    const QList<RecordedRequest> creations = server.http.requestsTo("/api/v3/process/create");
    const Value first = parseJson(creations[0].body);
    EXPECT_EQ(first["processId"], Value(5000));
    // Element 1 comes from the data box, not from the creation entry, which still said "old". The
    // instance goes as 900 here, because its server id is known only once the creation is
    // answered.
    EXPECT_EQ(first["rawData"], jv(R"({"1":"b","55":{"41":900}})"));
    EXPECT_EQ(first["isSyncing"], Value(true));
    // The third creation is 6000, queued with parent 5000.
    EXPECT_EQ(parseJson(creations[2].body)["parentId"], Value(801));

    // Saved values of a process created offline: the server's id, the local one as trackId,
    // and the activity instance under the id the server gave it.
    const Value sync = parseJson(server.http.requestsTo("/api/v3/process/sync")[0].body);
    // The list follows the data box: 10, then 801, then 803. This is the second item.
    EXPECT_EQ(sync.toList()[1], jv(R"({"id":801,"processId":801,"processModeleId":3,
        "rawData":{"1":"b","55":{"41":4242}},"trackId":5000})"));
    // A process that already had a server id is tracked by that same id.
    EXPECT_EQ(sync.toList()[0]["trackId"], Value(10));

    // The server copies replace the local ones; the instance is stored under its server id.
    EXPECT_FALSE(ProcessBox::instance().get(MapKey(5000)));
    EXPECT_TRUE(ProcessBox::instance().get(MapKey(801)));
    // They hold the values the server saved: the process opens offline as it was left.
    const std::optional<Process> saved = ProcessBox::instance().get(MapKey(10));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->rawData, jm(R"({"1":"a"})"));
    const std::optional<ActivityInstance> instance
            = ActivityInstanceBox::instance().get(MapKey(4242));
    ASSERT_TRUE(instance);
    // The record under the server's id keeps the local one as trackId, so what still refers to 900
    // can be traced to it.
    EXPECT_EQ(instance->trackId, 900);
}

// A lost answer leaves the device unable to tell whether the creation happened, so it has to ask
// again. The key sent with the creation lets the server recognise the repeat and answer with the
// process it already made.
TEST_F(ReplayTest, ACreationWhoseAnswerWasLostIsNotCreatedAgain)
{
    put(offline::kCreationBox, 5000, R"({"processModeleId":3,"processId":5000,"tableauId":2})");
    // The server creates it, and the answer is lost: twice, over two replays.
    int arrivals = 0;
    // The count goes up for creation requests alone, as && stops at other paths. Arrivals 0 and 1
    // lose their answer, and the third gets one.
    server.fault = [&arrivals](const QString &path) {
        return path.endsWith(u"create") && arrivals++ < 2 ? Fault::loseAnswer : Fault::none;
    };
    for (int lost = 0; lost < 2; ++lost) {
        EXPECT_EQ(replay().status, StatusEnum::syncError);
        // The entry stays under its local id, since no server id was learnt.
        EXPECT_EQ(keys(offline::kCreationBox), QStringList{"5000"});
    }
    EXPECT_EQ(replay().status, StatusEnum::synced);

    // Every attempt named the same creation, by a key no other device has.
    QSet<QString> sentKeys;
    // A set, so three requests with one and the same key leave one element.
    for (const RecordedRequest &r : server.http.requestsTo("/api/v3/process/create"))
        sentKeys.insert(parseJson(r.body)["creationKey"].toText());
    EXPECT_EQ(server.http.requestsTo("/api/v3/process/create").size(), 3);
    ASSERT_EQ(sentKeys.size(), 1);
    EXPECT_EQ(sentKeys.begin()->size(), 36);
    EXPECT_EQ(server.work, QStringList{"create 801"});
    // Three requests arrived: one creation and two repeats that made nothing new.
    EXPECT_EQ(server.repeatedCreations, 2);
    EXPECT_TRUE(queuesEmpty());
}

TEST_F(ReplayTest, AStepSignatureReachesTheServerBeforeItsValidation)
{
    put(offline::kCreationBox, 5000, R"({"processModeleId":3,"processId":5000,"tableauId":2})");
    put(offline::kActionBox, offline::validationKey(5000, 41, std::nullopt),
        R"({"id":5000,"processId":5000,"stepId":41,"actionType":"validated"})");
    // This validation belongs to tab p7, and the signature it needs is the one stored under the
    // same process, step and tab.
    put(offline::kActionBox, offline::validationKey(10, 44, QStringLiteral("p7")),
        R"({"id":10,"processId":10,"stepId":44,"actionType":"validated","tab":{"id":"p7"}})");
    put(offline::kSignatureBox, offline::stepSignatureKey(5000, 41, std::nullopt),
        R"({"etat_etape":"sign","process_id":5000,"step_id":41,"tab":null})");
    put(offline::kSignatureBox, offline::stepSignatureKey(10, 44, QStringLiteral("p7")),
        R"({"etat_etape":"sign","process_id":10,"step_id":44,"tab":null})");
    // Another tab's signature is not this validation's: it goes on its own, after the steps.
    put(offline::kSignatureBox, offline::stepSignatureKey(10, 44, QStringLiteral("p9")),
        R"({"etat_etape":"sign","process_id":10,"step_id":44,"tab":null})");

    EXPECT_EQ(replayWithSignatures().status, StatusEnum::synced);
    // The server's log does not name the tab: the first "step signature 44 10" is that of p7, sent
    // just before its validation, and the last is that of p9. The signature queued for 5000 goes
    // out under 801.
    EXPECT_EQ(server.work,
              (QStringList{"create 801", "step signature 44 10", "sign 44 10",
                           "step signature 41 801", "sign 41 801", "step signature 44 10"}))
            << server.work.join(u' ').toStdString();
    EXPECT_TRUE(server.refused.isEmpty()) << server.refused.join(u'\n').toStdString();
    EXPECT_TRUE(keys(offline::kSignatureBox).isEmpty());
}

// The signature is sent as part of the validation: this replay runs without the signature queues,
// and the signature reaches the server all the same.
TEST_F(ReplayTest, AValidationWaitsWhileItsStepSignatureIsRefused)
{
    put(offline::kActionBox, offline::validationKey(10, 44, std::nullopt),
        R"({"id":10,"processId":10,"stepId":44,"actionType":"validated"})");
    put(offline::kSignatureBox, offline::stepSignatureKey(10, 44, std::nullopt),
        R"({"etat_etape":"sign","process_id":10,"step_id":44,"tab":null})");
    int signatures = 0;
    // The first registration gets a 500 and later ones pass. A 500 is a passing failure, so the
    // second replay tries again without being asked.
    server.fault = [&signatures](const QString &path) {
        return path.endsWith(u"register") && signatures++ == 0 ? Fault::error500 : Fault::none;
    };
    EXPECT_EQ(replay().status, StatusEnum::syncError);
    // Neither the signature nor the validation was applied, so the validation was not sent ahead
    // of its signature.
    EXPECT_TRUE(server.work.isEmpty());
    EXPECT_EQ(replay().status, StatusEnum::synced);
    EXPECT_EQ(server.work, (QStringList{"step signature 44 10", "sign 44 10"}));
}

// The user gives up the validation the server refused: its step signature goes with it.
TEST_F(ReplayTest, GivingUpARefusedValidationGivesUpItsStepSignature)
{
    const QString validation = offline::validationKey(10, 44, std::nullopt);
    put(offline::kActionBox, validation,
        R"({"id":10,"processId":10,"stepId":44,"actionType":"validated"})");
    put(offline::kSignatureBox, offline::stepSignatureKey(10, 44, std::nullopt),
        R"({"etat_etape":"sign","process_id":10,"step_id":44,"tab":null})");
    const QString registerPath = QStringLiteral("/api/v2/signature/register");
    // Status 403 counts as a refusal, which is not tried again by itself, unlike the 500 of the
    // test above.
    server.http.route("POST", registerPath, [](const RecordedRequest &) {
        return FakeAnswer::json(QByteArray(R"({"message":"Habilitation expirée"})"), 403);
    });

    EXPECT_EQ(replayAll().refused, 1);
    const QList<offline::WaitingWork> waiting = allQueues().waiting();
    // The refused signature shows up as its validation: a single piece of waiting work, in the
    // action queue.
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting[0].queue, offline::kActionQueue);
    EXPECT_TRUE(waiting[0].refused);
    // The count is 1 although two boxes are emptied, as the signature goes with the validation and
    // is not counted as work of its own.
    EXPECT_EQ(runSync(allQueues().discard(offline::kActionQueue, MapKey(validation))), 1);
    EXPECT_TRUE(keys(offline::kSignatureBox).isEmpty());
    EXPECT_TRUE(keys(offline::kActionBox).isEmpty());

    EXPECT_EQ(replayAll().left(), 0);
    // The one request is that of the first run: the signature given up was not sent again.
    EXPECT_EQ(server.http.requestsTo(registerPath).size(), 1);
}

// Saved offline at 1000 ms; saved online later, at 2000 ms, before the replay.
TEST_F(ReplayTest, AReplayNeverTakesBackANewerValueTheServerHas)
{
    // "modified" maps an element to the time of its last change. Element 7 was changed on both
    // sides, 8 on the device alone and 9 on the server alone.
    server.values.insert(10, jm(R"({"7":"online","9":"theirs","modified":{"7":2000,"9":1500}})"));
    put(offline::kDataBox, 10, R"({"id":10,"processId":10,"processModeleId":3,
        "rawData":{"7":"offline","8":"kept","modified":{"7":1000,"8":1000}}})");

    EXPECT_EQ(replay().status, StatusEnum::synced);
    const Value sent = parseJson(server.http.requestsTo("/api/v3/process/sync")[0].body);
    // Element 7 takes the server's value, since 2000 is later than 1000. Element 8 stays, and 9 is
    // added with its stamp, so the sent values do not drop what somebody else saved.
    EXPECT_EQ(sent.toList()[0]["rawData"],
              jv(R"({"7":"online","8":"kept","modified":{"7":2000,"8":1000,"9":1500},
                    "9":"theirs"})"));
}

// Covers the merge by itself, without a server or store: `sent` is what newestOf() must make of
// the queued and the server's values.
TEST(NewestValues, StampsDecideElementByElementAndTabByTab)
{
    struct Case
    {
        const char *name;
        const char *queued;
        const char *server;
        const char *sent;
    };
    // A value without a stamp loses to one with a stamp, whichever side it is on, and a tie keeps
    // ours. In the tab case, element 7 goes to the server (6 against 5) and 8 stays ours (9
    // against 8), although both are in the same tab. Tab 4, which the server alone has and without
    // a stamp, is not taken over.
    const Case cases[] = {
            {"ours newer", R"({"7":"a","modified":{"7":5}})", R"({"7":"b","modified":{"7":4}})",
             R"({"7":"a","modified":{"7":5}})"},
            {"same stamp keeps ours", R"({"7":"a","modified":{"7":5}})",
             R"({"7":"b","modified":{"7":5}})", R"({"7":"a","modified":{"7":5}})"},
            {"theirs newer", R"({"7":"a","modified":{"7":5}})", R"({"7":"b","modified":{"7":6}})",
             R"({"7":"b","modified":{"7":6}})"},
            {"ours unstamped", R"({"7":"a"})", R"({"7":"b","modified":{"7":6}})",
             R"({"7":"b","modified":{"7":6}})"},
            {"theirs unstamped", R"({"7":"a","modified":{"7":5}})", R"({"7":"b"})",
             R"({"7":"a","modified":{"7":5}})"},
            {"a tab of a multi-tab step",
             R"({"12":{"3":{"7":"a","8":"c","modified":{"7":5,"8":9}}}})",
             R"({"12":{"3":{"7":"b","8":"d","modified":{"7":6,"8":8}},"4":{"7":"e"}}})",
             R"({"12":{"3":{"7":"b","8":"c","modified":{"7":6,"8":9}}}})"},
            {"server has nothing", R"({"7":"a","modified":{"7":5}})", R"({})",
             R"({"7":"a","modified":{"7":5}})"},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, as the loop runs one assertion for all of them.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Value(newestOf(jm(c.queued), jm(c.server))), jv(c.sent));
    }
}

TEST_F(ReplayTest, FailedEntriesStayAndOnlyThey)
{
    queueWork();
    // Three failures in one run, each for another process: the creation of 7000, the action of 11,
    // and the values of 10, which are sent but missing from the answer.
    server.failingCreations = {7000};
    server.failingActions = {11};
    server.unanswered = {10};
    const ProcessReplayResult result = replay();

    EXPECT_EQ(result.status, StatusEnum::syncError);
    EXPECT_TRUE(server.refused.isEmpty()) << server.refused.join(u'\n').toStdString();
    EXPECT_EQ(keys(offline::kCreationBox), QStringList{"7000"});
    EXPECT_EQ(keys(offline::kActionBox), QStringList{"11-42-validated"});
    // Sent, but the answer left it out: it cannot be known to have arrived.
    EXPECT_EQ(keys(offline::kDataBox), QStringList{"10"});
    // The assignments went through, and an empty map is not left behind under the key.
    EXPECT_FALSE(box(offline::kCacheBox).containsKey(MapKey(offline::kAssignmentsCacheKey)));

    // Once the server takes them, they go, and nothing else is sent again.
    server.failingCreations.clear();
    server.failingActions.clear();
    server.unanswered.clear();
    server.work.clear();
    EXPECT_EQ(replay().status, StatusEnum::synced);
    // Just the three pieces that failed. Anything more would mean that accepted work had stayed in
    // a queue.
    EXPECT_EQ(server.work, (QStringList{"create 802", "sign 42 11", "values 10"}));
    EXPECT_TRUE(queuesEmpty());
}

TEST_F(ReplayTest, AChildWaitsForItsParentAndActionsOfAFailedProcessWait)
{
    queueWork();
    // Without 5000 there is no parent id for 6000, so both creations stay, and with them the
    // actions and values of both processes.
    server.failingCreations = {5000};
    // The forward of process 10 fails once: its validation must not overtake it.
    int forwards = 0;
    server.fault = [&forwards](const QString &path) {
        // Only the first forward gets a 500; the count does not move for other paths.
        return path.endsWith(u"forward_step") && forwards++ == 0 ? Fault::error500 : Fault::none;
    };
    replay();

    // The processes the failures do not touch go on: 7000 is created, and 11 gets its assignment
    // and its validation.
    EXPECT_EQ(server.work, (QStringList{"create 802", "assign 11", "sign 42 11"}));
    EXPECT_EQ(keys(offline::kCreationBox), (QStringList{"5000", "6000"}));
    EXPECT_EQ(keys(offline::kActionBox),
              (QStringList{"10-40-forwarded", "10-44-validated", "5000-41-validated",
                           "6000-43-p7-validated"}));
    // Saved values of a held process wait as well, so they stay behind its actions.
    EXPECT_EQ(keys(offline::kDataBox), (QStringList{"10", "5000", "6000"}));
}

TEST_F(ReplayTest, TwoReplaysAskedAtOnceSendEachCreationOnce)
{
    queueWork();
    ProcessBox processes(store());
    ActivityInstanceBox instances(store());
    ProcessReplayService service(client, processes, instances);
    QList<StatusEnum> seen;
    const Subscription watching = service.onStatusChanged([&] { seen.append(service.status()); });

    // The second call is made while the first task has not been waited for, so it must join the
    // run under way instead of starting another.
    QCoro::Task<ProcessReplayResult> first = service.replay();
    QCoro::Task<ProcessReplayResult> joined = service.replay();
    // The joined task is waited for first: it has to give the full result by itself, the same one
    // that the first caller gets.
    const ProcessReplayResult result = runSync(std::move(joined), 60000);
    const ProcessReplayResult firstResult = runSync(std::move(first), 60000);

    EXPECT_EQ(server.work, kAllWork);
    EXPECT_EQ(server.http.requestsTo("/api/v3/process/create").size(), 3);
    EXPECT_EQ(result.createdIds.size(), 3);
    EXPECT_EQ(firstResult.createdIds, result.createdIds);
    // One pass through syncing and synced. A second run behind the first would add another pair.
    EXPECT_EQ(seen, (QList<StatusEnum>{StatusEnum::syncing, StatusEnum::synced}));
    EXPECT_FALSE(service.isRunning());
}

TEST_F(ReplayTest, AfterACreationEveryQueueHoldsTheServerIdBeforeAnythingIsSent)
{
    queueWork();
    // The first creation goes through; then the server is gone.
    int creations = 0;
    server.fault = [&creations](const QString &path) {
        // One creation is answered; after that every request is dropped, the other creations
        // included. So what the boxes hold below was written on the strength of that single
        // answer.
        return path.endsWith(u"create") && creations++ == 0 ? Fault::none : Fault::drop;
    };
    EXPECT_EQ(replay().status, StatusEnum::syncError);
    EXPECT_EQ(server.work, QStringList{"create 801"});

    EXPECT_EQ(keys(offline::kCreationBox), (QStringList{"6000", "7000"}));
    // The child still has its own local id, but its parent is already the server's, so it can be
    // sent by a later run that knows nothing of 5000.
    EXPECT_EQ(box(offline::kCreationBox).get(6000)["parentId"], Value(801));
    EXPECT_EQ(keys(offline::kDataBox), (QStringList{"10", "801", "6000"}));
    // The values moved from key 5000 to 801, and the instance inside them changed from 900 to
    // 4242.
    EXPECT_EQ(box(offline::kDataBox).get(801)["rawData"]["55"], jv(R"({"41":4242})"));
    // The process id is part of an action's key, so the entry has to move to a new key and the old
    // one has to go. Left behind, it would name a process the server does not know.
    EXPECT_TRUE(keys(offline::kActionBox).contains("801-41-validated"));
    EXPECT_FALSE(keys(offline::kActionBox).contains("5000-41-validated"));
}

// The form still shows process 7000 under its local id while the replay runs, and saves it
// offline while the step action of process 10 is on its way.
TEST_F(ReplayTest, ValuesQueuedUnderALocalIdDuringTheReplayGoUnderTheServerId)
{
    put(offline::kCreationBox, 7000, R"({"processModeleId":3,"processId":7000,"tableauId":2})");
    put(offline::kActionBox, offline::validationKey(10, 44, std::nullopt),
        R"({"id":10,"processId":10,"stepId":44,"actionType":"validated"})");
    bool saved = false;
    server.fault = [&](const QString &path) {
        // The flag limits the late save to the first validation. By then 7000 is already 802 on
        // the server, since creations go before actions.
        if (path.endsWith(u"/sign") && !saved) {
            saved = true;
            // Started and not waited for, as this handler has to return before the validation can
            // get its answer.
            startDetached(box(offline::kDataBox)
                                  .put(MapKey(qint64(7000)),
                                       jv(R"({"id":7000,"processId":7000,"processModeleId":3,)"
                                          R"("rawData":{"1":"late"}})")),
                          "late save");
        }
        return Fault::none;
    };
    EXPECT_EQ(replay().status, StatusEnum::synced);
    EXPECT_TRUE(saved);
    // The late values go out in the same run, under 802.
    EXPECT_EQ(server.work, (QStringList{"create 802", "sign 44 10", "values 802"}));
    EXPECT_TRUE(server.refused.isEmpty());
    EXPECT_TRUE(keys(offline::kDataBox).isEmpty());
}

// Creations, assignments, step actions and saved values replayed while the server drops
// connections, answers 500 or hangs past the time-out, and the program is killed in the middle
// of recording a creation. Replays go on until the queues are empty: the server has then applied
// every piece of work exactly once, each process's work in its order, and never a local id.
TEST_F(ReplayTest, FaultsAndARestartLoseNothingAndSendNothingTwice)
{
    queueWork();
    // The client sends a request once more when its connection was dropped: two drops in a row
    // make a socket error.
    const QList<Fault> script
            = {Fault::none, Fault::error500, Fault::none, Fault::drop, Fault::drop,
               Fault::none, Fault::none,     Fault::hang, Fault::none, Fault::error500,
               Fault::none, Fault::drop,     Fault::drop, Fault::none, Fault::error500};
    int arrived = 0;
    bool dead = false;
    server.fault = [&](const QString &) {
        // A killed program's requests never arrive.
        if (dead)
            return Fault::hang;
        // Each request takes the next entry of the script, whatever its path; after the fifteenth,
        // nothing fails any more. Requests of the killed program return above and use up no entry,
        // so the script goes on where it was after the restart.
        const int i = arrived++;
        return i < script.size() ? script[i] : Fault::none;
    };
    // Killed right after the first creation's first record, before the queues refer to its id.
    bool crashed = false;
    // Ends the connection with the test. The watched box belongs to the first store; the store
    // opened by the restart is not watched, and needs no watching, since the kill happens once.
    QObject context;
    QObject::connect(&box(offline::kDataBox), &Box::changed, &context, [&](const BoxEvent &) {
        // The first change of the data box once the server has created something. The image is
        // taken inside the signal, so the writes that would follow for the same creation are not
        // in it.
        if (!crashed && !server.createdAs.isEmpty()) {
            crashed = true;
            takeCrashImage();
            dead = true;
        }
    });

    int runs = 0;
    // Goes on until the kill has happened, the restart is done and the queues are empty. The limit
    // of 30 turns a replay that makes no progress into a failure instead of an endless loop.
    for (; runs < 30 && !(crashed && !dead && queuesEmpty()); ++runs) {
        // The result is ignored, because most of these runs may fail; what counts is the state at
        // the end.
        replay();
        if (dead) {
            // The next start opens the files the kill left.
            restartFromCrashImage();
            dead = false;
        }
    }

    ASSERT_TRUE(crashed);
    EXPECT_TRUE(queuesEmpty()) << "after " << runs << " replays";
    EXPECT_TRUE(server.refused.isEmpty()) << server.refused.join(u'\n').toStdString();
    QStringList sorted = server.work;
    QStringList expected = kAllWork;
    // Faults may change the order between processes, so the whole is compared sorted. This still
    // catches a piece lost or sent twice; the loop below checks the order within each process.
    sorted.sort();
    expected.sort();
    EXPECT_EQ(sorted, expected) << server.work.join(u'\n').toStdString();
    for (const QString id : {"10", "11", "801", "802", "803"})
        EXPECT_EQ(of(server.work, id), of(kAllWork, id)) << id.toStdString();
    // The creation whose recording was cut off still leads to 801, and not to a second process.
    EXPECT_EQ(server.createdAs.value(5000), 801);
    EXPECT_TRUE(ActivityInstanceBox::instance().get(MapKey(4242)));
}

TEST_F(ReplayTest, TheEngineRegistersItsQueuesInTheOrderTheServerNeedsThem)
{
    // Other tests rest on this order. Creations come before all that names a process, and pictures
    // come before the process values that are to carry their server ids.
    EXPECT_EQ(allQueues().queueNames(),
              (QStringList{"processCreation", "cache/assignWorkflow", "processAction",
                           "processGammeImageData", "processData", "equipmentGammeDataStatus",
                           "cache/risk", "processSignatureData/element",
                           "processSignatureData/step", "processFileData"}));
}

// The picture goes first; the values saved with it then name the server's id, whatever happens
// to their own request, a restart included.
TEST_F(ReplayTest, RoutineImagesAreUploadedBeforeTheValuesThatThenCarryTheirServerId)
{
    const QString localKey = queuePicture(10);
    queueRoutineValues(10, localKey);
    put(offline::kDataBox, 11, R"({"id":11,"processId":11,"processModeleId":3,"rawData":{}})");
    // The stored process names the picture by its local key as well, both in its picture list and
    // in its values, so the upload has to correct this copy along with the queued one.
    Process stored;
    stored.id = 10;
    stored.number = QStringLiteral("10");
    stored.gammeImages = ValueList{ValueMap{{"id", localKey}, {"path", "/tmp/photo.png"}}};
    stored.rawData = box(offline::kDataBox).get(10)["rawData"].toMap();
    runSync(ProcessBox::instance().putAwaited(MapKey(10), stored));
    server.http.route("POST", "/api/fichier/upload_gamme_image",
                      FakeAnswer::json(QByteArray(R"({"id":9001,"path":"g/9001.png"})")));
    int syncs = 0;
    server.fault = [&syncs](const QString &path) {
        // The upload succeeds and the first request for the values fails, which separates what the
        // upload records from what the values' own success would.
        return path.endsWith(u"/sync") && syncs++ == 0 ? Fault::error500 : Fault::none;
    };

    replayAll();
    const QList<RecordedRequest> uploads
            = server.http.requestsTo("/api/fichier/upload_gamme_image");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(server.http.requests().first().path,
              QStringLiteral("/api/fichier/upload_gamme_image"))
            << "before anything of the values";
    ASSERT_EQ(uploads[0].parts.size(), 2);
    // The second part is the file itself, decoded from the base64 kept in the box.
    EXPECT_EQ(uploads[0].parts[1].data, QByteArray("PNG"));
    EXPECT_EQ(uploads[0].parts[1].fileName, QStringLiteral("photo.png.png"));
    EXPECT_TRUE(server.work.isEmpty()) << "the values' own request failed";

    // Killed now: the picture is on the server, and what the device keeps names it.
    takeCrashImage();
    // Also drops the replay object, so the run below starts from what the files hold.
    restartFromCrashImage();
    EXPECT_TRUE(box(offline::kRoutineImageBox).isEmpty());
    EXPECT_EQ(pictureCells(box(offline::kDataBox).get(10)["rawData"]),
              QList<Value>(3, Value(9001)));
    const std::optional<Process> reread = ProcessBox::instance().get(MapKey(10));
    ASSERT_TRUE(reread);
    // The temporary path gives way to the server's together with the id.
    EXPECT_EQ(reread->gammeImages, (ValueList{ValueMap{{"id", 9001}, {"path", "g/9001.png"}}}));
    EXPECT_EQ(pictureCells(Value(reread->rawData)), QList<Value>(3, Value(9001)));

    EXPECT_EQ(replayAll().left(), 0);
    // Still the upload of the first run: the picture is not sent again after the restart.
    EXPECT_EQ(server.http.requestsTo("/api/fichier/upload_gamme_image").size(), 1);
    EXPECT_EQ(server.work, (QStringList{"values 10", "values 11"}));
    const Value sent = parseJson(server.http.requestsTo("/api/v3/process/sync").last().body);
    const Value rawData = sent.toList()[0]["rawData"];
    EXPECT_EQ(pictureCells(rawData), QList<Value>(3, Value(9001)));
    EXPECT_EQ(rawData["55"]["12"]["manoeuvres"],
              jv(R"([{"id":1,"77":9001,"78":"KEY"},{"id":2,"77":"10-55-1"}])"))
            << "other cells stay as they were";

    // Values built before the upload and kept on the device since go with the id too.
    queueRoutineValues(10, localKey);
    EXPECT_EQ(replayAll().left(), 0);
    const Value again = parseJson(server.http.requestsTo("/api/v3/process/sync").last().body);
    EXPECT_EQ(pictureCells(again.toList()[0]["rawData"]), QList<Value>(3, Value(9001)));
}

// Not uploaded, the picture stays, and so do the values of its process, which would carry its
// local key; other processes' values go. The picture goes once the server takes it.
TEST_F(ReplayTest, APictureNotUploadedKeepsItselfAndItsProcessValues)
{
    struct Case
    {
        const char *name;
        FakeAnswer answer;
        bool refused;
    };
    // Only the 413 counts as a refusal. The 500 and the two successful answers without an id are
    // passing failures: with no id to put in the values, the picture cannot be counted as
    // uploaded.
    const Case cases[] = {
            {"server error", FakeAnswer::json(QByteArray(R"({"message":"busy"})"), 500), false},
            {"answered without an id", FakeAnswer::json(QByteArray(R"({"path":"g/1.png"})")),
             false},
            {"answered without content", FakeAnswer::json(QByteArray()), false},
            {"refused", FakeAnswer::json(QByteArray(R"({"message":"trop lourd"})"), 413), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds share one fixture. Each ends with its queues sent, so only the server's log
        // has to be cleared.
        server.work.clear();
        const QString localKey = queuePicture(10);
        queueRoutineValues(10, localKey);
        put(offline::kDataBox, 11, R"({"id":11,"processId":11,"processModeleId":3,"rawData":{}})");
        server.http.route("POST", "/api/fichier/upload_gamme_image", c.answer);

        const offline::ReplaySummary first = replayAll();
        EXPECT_EQ(server.work, QStringList{"values 11"});
        EXPECT_EQ(keys(offline::kRoutineImageBox), QStringList{localKey});
        EXPECT_EQ(keys(offline::kDataBox), QStringList{"10"});
        // The cells still hold the local key, as no id was given that could replace it.
        EXPECT_EQ(pictureCells(box(offline::kDataBox).get(10)["rawData"]),
                  QList<Value>(3, Value(localKey)));
        EXPECT_EQ(first.refused, c.refused ? 1 : 0);
        EXPECT_EQ(first.kept, c.refused ? 0 : 1);
        EXPECT_EQ(first.waiting, 1) << "the values of process 10";
        const QList<offline::WaitingWork> waiting = allQueues().waiting();
        // The picture, and the values of process 10 that it holds. The values of 11 are gone.
        ASSERT_EQ(waiting.size(), 2);
        EXPECT_EQ(waiting[0].queue, QStringLiteral("processGammeImageData"));
        EXPECT_EQ(waiting[0].refused, c.refused);
        // The message of the 500 is not passed on as a reason; only a refusal gives one.
        EXPECT_EQ(waiting[0].reason, c.refused ? QStringLiteral("trop lourd") : QString());

        server.http.route("POST", "/api/fichier/upload_gamme_image",
                          FakeAnswer::json(QByteArray(R"({"id":9001,"path":"g/9001.png"})")));
        // retry() lifts the refusal where there is one and runs the queues at once. The same run
        // then sends the values that were waiting for the picture.
        const offline::ReplaySummary again = runSync(
                allQueues().retry(QStringLiteral("processGammeImageData"), MapKey(localKey)),
                60000);
        EXPECT_EQ(again.left(), 0);
        EXPECT_EQ(server.work, (QStringList{"values 11", "values 10"}));
        const Value sent = parseJson(server.http.requestsTo("/api/v3/process/sync").last().body);
        EXPECT_EQ(pictureCells(sent.toList()[0]["rawData"]), QList<Value>(3, Value(9001)));
        EXPECT_TRUE(box(offline::kRoutineImageBox).isEmpty());
    }
}

TEST_F(ReplayTest, StatesPointedInAProcessCreatedOfflineGoOutUnderItsServerId)
{
    put(offline::kCreationBox, 5000, R"({"processModeleId":3,"processId":5000,"tableauId":2})");
    queueState("1700000000001", 30, 4, 5000);
    // A journal entry made on the device, which names the process by its local id and has to
    // follow the change of id too.
    Log temporary;
    temporary.id = 99;
    temporary.equipmentId = 30;
    temporary.processId = 5000;
    temporary.isTemporary = true;
    runSync(boxStore()
                    .box(LogBox::name(), LogBox::kind())
                    .put(MapKey(QStringLiteral("99")), Value::fromRecord(temporary)));
    const QString states = QStringLiteral("/api/v2/equipement/status_update");
    server.http.route("PUT", states,
                      FakeAnswer::json(QByteArray(R"({"content":{"equipmentGenerals":[]}})")));

    // While the process is not created, its states wait.
    server.failingCreations = {5000};
    // Counts the state alone: the creation was tried and failed, so it is not among the waiting.
    EXPECT_EQ(replayAll().waiting, 1);
    EXPECT_TRUE(server.http.requestsTo(states).isEmpty());

    server.failingCreations.clear();
    EXPECT_EQ(replayAll().left(), 0);
    const QList<RecordedRequest> sent = server.http.requestsTo(states);
    ASSERT_EQ(sent.size(), 1);
    // The state was queued with process 5000 and goes out with 801.
    EXPECT_EQ(parseJson(sent[0].body)["equipments"],
              jv(R"([{"equipementId":30,"mcEtatManoeuvreId":4,"isResetGammeStatus":false,
                      "processId":801}])"));
    EXPECT_EQ(parseJson(sent[0].body)["pointed_time"], Value("2024-03-01 10:00:00"));
    EXPECT_TRUE(box(kEquipmentStateQueueBox).isEmpty());
    // The journal's stand-in entry names the created process, so the server's replaces it.
    EXPECT_EQ(LogBox::instance().get(MapKey(QStringLiteral("99")))->processId, 801);
}

// A refused state holds only later states of the same equipment, which must not overtake it.
TEST_F(ReplayTest, ARefusedStateDoesNotHoldTheOthers)
{
    // Equipment 30 has two states, the first and the third, and 31 has one in between. They name
    // two processes, so what ties the third to the first is the equipment.
    queueState("1700000000001", 30, 4, 10);
    queueState("1700000000002", 31, 4, 10);
    queueState("1700000000003", 30, 5, 11);
    const QString states = QStringLiteral("/api/v2/equipement/status_update");
    QList<Value> arrived;
    server.http.route("PUT", states, [&arrived](const RecordedRequest &r) {
        const Value item = parseJson(r.body)["equipments"].toList().value(0);
        arrived.append(item);
        // Refuses only state 4 of equipment 30. State 5 would be accepted, so if it does not
        // arrive, the replay held it back.
        if (item["equipementId"] == Value(30) && item["mcEtatManoeuvreId"] == Value(4))
            return FakeAnswer::json(QByteArray(R"({"message":"Équipement archivé"})"), 422);
        return FakeAnswer::json(QByteArray(R"({"content":{"equipmentGenerals":[]}})"));
    });

    const offline::ReplaySummary first = replayAll();
    EXPECT_EQ(first.sent, 1);
    EXPECT_EQ(first.refused, 1);
    EXPECT_EQ(first.waiting, 1);
    // States 4 of equipment 30 and 31 arrived; state 5 was not even tried.
    ASSERT_EQ(arrived.size(), 2);
    EXPECT_EQ(arrived[1]["equipementId"], Value(31));
    const QList<offline::WaitingWork> waiting = allQueues().waiting();
    ASSERT_EQ(waiting.size(), 2);
    EXPECT_TRUE(waiting[0].refused);
    EXPECT_EQ(waiting[0].reason, QStringLiteral("Équipement archivé"));
    EXPECT_EQ(waiting[0].queue, QStringLiteral("equipmentGammeDataStatus"));
    EXPECT_FALSE(waiting[1].refused);

    // Not sent again by itself; once the user gives it up, the later state goes.
    replayAll();
    EXPECT_EQ(arrived.size(), 2);
    // One piece is given up: the later state of the same equipment is kept and freed, whereas work
    // on a creation given up goes with it.
    EXPECT_EQ(runSync(allQueues().discard(QStringLiteral("equipmentGammeDataStatus"),
                                          MapKey(QStringLiteral("1700000000001")))),
              1);
    EXPECT_EQ(replayAll().left(), 0);
    ASSERT_EQ(arrived.size(), 3);
    // The last request carries the state that had been held, and the queue is then empty.
    EXPECT_EQ(arrived[2]["mcEtatManoeuvreId"], Value(5));
    EXPECT_TRUE(box(kEquipmentStateQueueBox).isEmpty());
}
