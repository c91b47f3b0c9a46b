// Reading updates of activity captures kept on the device, replayed against the fake company
// server with the process work and the photos they depend on.

#include "services/offline/activity_capture_queue.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/registry.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_queues.h"
#include "services/offline/process_releves_service.h"
#include "storages/abstract_box.h"
#include "storages/activity_boxes.h"
#include "storages/box_registry.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"
#include "support/process_queue_server.h"
#include "support/test_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Used for the route, the request filter and the order check, so the three cannot drift apart.
const QString kCaptureUpdate = QStringLiteral("/api/v3/activity_capture_survey/update");

// The body of equipment 7100's readings 1 (a number) and 2 (a photo whose value is `photo`) in
// activity instance `instance` of process `process`, stamped `idx`.
ValueMap captureBody(qint64 instance, const Value &process, qint64 idx,
                     const QString &photo = QStringLiteral("55"))
{
    // The observation repeats the activity instance id, so a replay that changes ids has two
    // places to rewrite in one body.
    ValueMap observation{{"id", Value()},       {"description", "fuite"},
                         {"equipmentId", 7100}, {"activityInstanceId", instance},
                         {"surveyId", 1},       {"isIncident", false},
                         {"files", ValueList{}}};
    // Reading 1 sits at index 0 and the photo at index 1, which is why tests read at(1)["value"]
    // to tell one body from another.
    ValueList surveys{
            Value(ValueMap{{"id", 1},
                           {"value", "12"},
                           {"observation", observation},
                           {"idx", idx},
                           {"name", "Pression"}}),
            Value(ValueMap{{"id", 2}, {"value", photo}, {"idx", idx}, {"name", "Photo"}})};
    return ValueMap{{"activityInstanceId", instance},
                    {"activityId", 4},
                    {"equipmentId", 7100},
                    {"objectActiveId", 30},
                    {"surveys", Value(std::move(surveys))},
                    {"processId", process}};
}

// Runs one OfflineReplay with the process, capture and reading image queues over a store in a
// temporary folder. A test keeps work in the boxes, calls replayNow(), and compares the summary
// with the requests the server recorded. The protected members are what tests use; the store and
// its boxes stay private behind the helpers.
class ActivityCaptureQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = openTestStore(m_dir.path());
        m_use = std::make_unique<ScopedBoxStore>(*m_store);
        ASSERT_TRUE(server.listen());
        client.setBaseUrl(server.http.baseUrl());
        client.setTimeouts(3000, 2500);
        provideBoxes(m_boxes, *m_store);
        replay = std::make_unique<offline::OfflineReplay>();
        // The queues are added as process work, then captures, then reading images. The first
        // replay test expects the requests in that same order, since a later body needs ids that
        // an earlier answer brings.
        offline::addProcessQueues(*replay, client, m_boxes.get<ProcessBox>(),
                                  m_boxes.get<ActivityInstanceBox>());
        offline::CaptureReplayNotes notes;
        // Keeps what the replay reports for a body that was taken, together with the server's
        // answer, so a test can check that it was told once.
        notes.sent = [this](const ValueMap &body, const ValueMap &answer) {
            told.append({body, answer});
        };
        offline::addActivityCaptureQueue(*replay, client, m_boxes.get<ProcessBox>(),
                                         m_boxes.get<ActivityInstanceBox>(), std::move(notes));
        offline::addReadingImageQueue(*replay, client, m_boxes.get<ActivityInstanceBox>());
        // Delays far longer than a test keep failed work from being tried again on its own, so a
        // summary counts just the run that was asked for.
        replay->setRetryDelays(60000, 60000);
        replay->setSessionUser(1);
        // The default answer carries a "content" object. An empty 200 does not count as taken, as
        // the failure cases below show, so an answer without it would leave the bodies waiting.
        answerUpdates(
                FakeAnswer::json(QByteArray(R"({"content":{"surveys":[],"completed":true}})")));
        server.http.route("POST", "/api/fichier/uploadAll",
                          FakeAnswer::json(QByteArray(R"([{"id":1,"path":"/up/p.jpg"}])")));
        // The id 55 answered here is also the value that the set-captured-value route below gives
        // back.
        server.http.route("POST", "/api/fichier/upload_asset",
                          FakeAnswer::json(QByteArray(R"({"id":55})")));
        server.http.route("POST", "/api/equipment/releves/set-captured-value",
                          FakeAnswer::json(QByteArray(R"({"value":"55","savedValue":{}})")));
    }
    void TearDown() override
    {
        // The replay was built over boxes owned by m_boxes, a member declared after it and so
        // destroyed before it. Resetting it here ends it while they still exist; the scope then
        // ends before the store it was made from.
        replay.reset();
        m_use.reset();
        m_store.reset();
    }

    // A later call takes the place of the earlier answer, so a test can let the server fail first
    // and accept afterwards.
    void answerUpdates(FakeAnswer answer) { server.http.route("PUT", kCaptureUpdate, answer); }

    // Opens a box of the store in use without a model type, so tests can write plain JSON records
    // as a queue would find them.
    static Box &box(const char *name)
    {
        return boxStore().box(QString::fromLatin1(name), BoxKind::untyped());
    }

    // Process 5000 and its activity instance 900 were made on the device; the server makes them
    // 801 and 4242.
    void queueProcessWithInstance()
    {
        runSync(box(offline::kCreationBox)
                        .put(MapKey(qint64(5000)),
                             jv(R"({"processModeleId":3,"processId":5000,"tableauId":2})")));
        // In rawData, 55 is the metric and 41 the step, the same numbers putInstance() writes, and
        // 900 is the device's instance id. The three records have to agree for the instance to be
        // found from its process.
        runSync(box(offline::kDataBox)
                        .put(MapKey(qint64(5000)),
                             jv(R"({"id":5000,"processId":5000,"processModeleId":3,"rawData":{"55":{"41":900}}})")));
        // No track id: the server has not made this instance yet, so 900 is both its key and its
        // id.
        putInstance(900, 900, std::nullopt, 5000);
        runSync(box(offline::kActivityInstanceCreationBox)
                        .put(MapKey(qint64(900)), jv(R"({"id":900,"activiteId":4})")));
    }

    // For an instance the server has made, `id` is the server's and `trackId` the id the device
    // used before. With 4300 and a track id of 2147483653, a body kept under 2147483653 can still
    // be led to 4300. The write is awaited, so a replay started next reads it.
    void putInstance(qint64 key, qint64 id, std::optional<qint64> trackId, qint64 process)
    {
        ActivityInstance instance;
        instance.id = id;
        instance.trackId = trackId;
        instance.activityId = 4;
        instance.processId = process;
        instance.stepId = 41;
        instance.metricId = 55;
        runSync(m_boxes.get<ActivityInstanceBox>().putAwaited(MapKey(key), instance));
    }

    // The photo of reading 2 of equipment 7100, taken in instance `instance`; its local id.
    QString queuePhoto(qint64 instance)
    {
        const QString photo = m_dir.filePath(QStringLiteral("p.jpg"));
        QFile f(photo);
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this function
        // returns a QString.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("photo");
        // Closing flushes the bytes to disk before the service is given the path.
        f.close();
        Survey reading;
        reading.id = 2;
        reading.name = QStringLiteral("Photo");
        reading.type = 14;
        reading.equipmentId = 7100;
        ValueMap payload{{"tracks", jv(R"([{"type":"image"}])")},
                         {"mergedFile", "data:image/png;base64,TQ=="}};
        // The returned id is also what the body of the same reading holds as its value; the replay
        // recognises by it a photo that is still on the device.
        return ProcessRelevesService::saveImageToLocal(instance, 4, 7100, photo, 30, payload,
                                                       reading, m_clock)
                .value("id")
                .textForm();
    }

    offline::ReplaySummary replayNow()
    {
        // Events posted while the test was keeping its work are delivered before the run begins.
        QCoreApplication::processEvents();
        return runSync(replay->run(), 60000);
    }

    // Bodies come back in the order the server received them, so an index stands for the place in
    // the sending order.
    QList<Value> updatesSent() const
    {
        QList<Value> out;
        for (const RecordedRequest &r : server.http.requestsTo(kCaptureUpdate))
            out.append(parseJson(r.body));
        return out;
    }

    ProcessServer server;
    ApiClient client;
    std::unique_ptr<offline::OfflineReplay> replay;
    QList<std::pair<ValueMap, ValueMap>> told;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ScopedBoxStore> m_use;
    Registry m_boxes;
    FixedClock m_clock{1'700'000'000'000};
};

TEST_F(ActivityCaptureQueueTest, KeysNameTheProcessAndTheEquipment)
{
    EXPECT_EQ(offline::captureCacheKey(815, 2204), QStringLiteral("815-2204"));
    // A missing process is written as the word null. The same equipment can thus have one entry
    // with a process and another without.
    EXPECT_EQ(offline::captureCacheKey(std::nullopt, 2204), QStringLiteral("null-2204"));
}

// The process and its instance made offline go first; the readings follow under the server's
// ids, without the photo still on the device, whose own upload follows them.
TEST_F(ActivityCaptureQueueTest, ABodyOfAnInstanceMadeOfflineGoesOnceUnderTheServersIds)
{
    queueProcessWithInstance();
    const QString photo = queuePhoto(900);
    offline::keepCaptureBody(offline::captureCacheKey(5000, 7100),
                             captureBody(900, qint64(5000), 10, photo));

    EXPECT_EQ(replayNow().left(), 0);
    // A second run must find nothing to do, which shows that the first one removed what it sent.
    EXPECT_EQ(replayNow().sent, 0);

    QStringList order;
    for (const RecordedRequest &r : server.http.requests()) {
        // Other requests belong to the replay too; only the three whose order matters are
        // collected.
        if (r.path == u"/api/v3/process/create" || r.path == kCaptureUpdate
            || r.path == u"/api/fichier/upload_asset")
            order.append(r.path);
    }
    EXPECT_EQ(order,
              (QStringList{"/api/v3/process/create", kCaptureUpdate, "/api/fichier/upload_asset"}));
    const QList<Value> sent = updatesSent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["activityInstanceId"], Value(4242));
    EXPECT_EQ(sent[0]["processId"], Value(801));
    // Two readings were kept but one is sent: the value of reading 2 is still a local photo id,
    // which would mean nothing to the server.
    ASSERT_EQ(sent[0]["surveys"].toList().size(), 1);
    EXPECT_EQ(sent[0]["surveys"].toList().at(0)["id"], Value(1));
    EXPECT_EQ(sent[0]["surveys"].toList().at(0)["observation"]["activityInstanceId"], Value(4242));
    EXPECT_TRUE(offline::keptCaptureBodies().isEmpty());
    // Two runs were made and the note came once.
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].second.value("completed"), Value(true));
}

// An instance the server made in an earlier run is found through its track id; a device id the
// server never made is refused without a request and listed for the user.
TEST_F(ActivityCaptureQueueTest, DeviceInstanceIdsAreNeverSent)
{
    // This is 2147483653, just above the largest signed 32-bit number. The size matters: other
    // tests use instance 600, which has no stored instance either, and it is sent as it stands.
    const qint64 local = (qint64(1) << 31) + 5;
    putInstance(4300, 4300, local, 10);
    offline::keepCaptureBody(offline::captureCacheKey(10, 7100), captureBody(local, 10, 10));
    // No stored instance has 2147483654 as its id or track id, so this body cannot be given a
    // server id.
    offline::keepCaptureBody(offline::captureCacheKey(11, 7100), captureBody(local + 1, 11, 20));

    const offline::ReplaySummary s = replayNow();
    EXPECT_EQ(s.sent, 1);
    EXPECT_EQ(s.refused, 1);
    const QList<Value> sent = updatesSent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["activityInstanceId"], Value(4300));
    const QList<offline::WaitingWork> listed = replay->waiting();
    ASSERT_EQ(listed.size(), 1);
    // The refused body is still listed under its own key, so the user can be shown which process
    // and equipment it belongs to.
    EXPECT_EQ(listed[0].work.key.toString(), QStringLiteral("11-7100"));
    EXPECT_EQ(listed[0].reason,
              QStringLiteral("L'instance d'activité de ces relevés n'est pas sur le serveur"));
}

// The photo of an instance the server made in an earlier run goes under the server's id too.
TEST_F(ActivityCaptureQueueTest, APhotoOfAnInstanceMadeEarlierGoesUnderItsServerId)
{
    const qint64 local = (qint64(1) << 31) + 5;
    putInstance(4300, 4300, local, 10);
    queuePhoto(local);
    EXPECT_EQ(replayNow().sent, 1);
    const QList<RecordedRequest> captured
            = server.http.requestsTo(QStringLiteral("/api/equipment/releves/set-captured-value"));
    ASSERT_EQ(captured.size(), 1);
    // The captured value spells its field activiteInstanceId, while the capture body uses
    // activityInstanceId.
    EXPECT_EQ(parseJson(captured[0].body)["activiteInstanceId"], Value(4300));
    EXPECT_TRUE(offline::OfflineQueue(offline::kReadingImageBox).isEmpty());
}

TEST_F(ActivityCaptureQueueTest, AFailedBodyStaysUntilTheServerTakesIt)
{
    struct Case
    {
        const char *what;
        FakeAnswer answer;
        offline::WorkResult result;
    };
    // A server error, a 200 without content and a dropped connection leave the body kept for the
    // next run; a 400 marks it refused. The wanted result picks both the counter to check and the
    // way the body is sent again.
    const QList<Case> cases{
            {"500", FakeAnswer::json(QByteArray(R"({"message":"down"})"), 500),
             offline::WorkResult::kept},
            {"200 without content", FakeAnswer::empty(200), offline::WorkResult::kept},
            {"dropped",
             [] {
                 FakeAnswer a;
                 a.closeWithoutAnswer = true;
                 return a;
             }(),
             offline::WorkResult::kept},
            {"400", FakeAnswer::json(QByteArray(R"({"message":"relevé inconnu"})"), 400),
             offline::WorkResult::refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString key = offline::captureCacheKey(10, 7100);
        offline::keepCaptureBody(key, captureBody(600, 10, 10));
        answerUpdates(c.answer);
        const offline::ReplaySummary failed = replayNow();
        EXPECT_EQ(failed.sent, 0);
        EXPECT_EQ(c.result == offline::WorkResult::kept ? failed.kept : failed.refused, 1);
        // A refused body stays in the box as well; nothing the user entered is dropped because the
        // server said no.
        EXPECT_TRUE(offline::keptCaptureBodies().contains(MapKey(key)));
        ASSERT_EQ(replay->waiting().size(), 1);

        answerUpdates(FakeAnswer::json(QByteArray(R"({"content":{"surveys":[]}})")));
        // Refused work is sent again by naming its queue and key, kept work by the next plain run.
        if (c.result == offline::WorkResult::refused)
            EXPECT_EQ(runSync(replay->retry(offline::kActivityCaptureQueue, MapKey(key))).sent, 1);
        else
            EXPECT_EQ(replayNow().sent, 1);
        // The cases share one key, so both lists have to be empty before the next case starts.
        EXPECT_TRUE(offline::keptCaptureBodies().isEmpty());
        EXPECT_TRUE(replay->waiting().isEmpty());
    }
}

// A change cached while its key's older body is on its way stays for the next run.
TEST_F(ActivityCaptureQueueTest, ABodyCachedAgainWhileTheOlderIsSentStays)
{
    const QString key = offline::captureCacheKey(10, 7100);
    offline::keepCaptureBody(key, captureBody(600, 10, 10));
    // The handler runs after the older body has left and before its answer is back. The newer
    // body, stamped 20 instead of 10 and with photo 56, therefore lands under the same key in the
    // middle of the sending.
    server.http.route("PUT", kCaptureUpdate, [key](const RecordedRequest &) {
        offline::keepCaptureBody(key, captureBody(600, 10, 20, QStringLiteral("56")));
        return FakeAnswer::json(QByteArray(R"({"content":{"surveys":[]}})"));
    });
    EXPECT_EQ(replayNow().sent, 1);
    ASSERT_TRUE(offline::keptCaptureBodies().contains(MapKey(key)));
    EXPECT_EQ(offline::keptCaptureBodies().value(MapKey(key))["surveys"].toList().at(1)["value"],
              Value("56"));

    // Without a plain answer here the handler would cache another body in the second run, and the
    // box would not become empty.
    answerUpdates(FakeAnswer::json(QByteArray(R"({"content":{"surveys":[]}})")));
    EXPECT_EQ(replayNow().sent, 1);
    EXPECT_TRUE(offline::keptCaptureBodies().isEmpty());
    const QList<Value> sent = updatesSent();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1]["surveys"].toList().at(1)["value"], Value("56"));
}

// Two bodies of one equipment under different processes go in the order they were made, the
// later after the earlier was taken.
TEST_F(ActivityCaptureQueueTest, BodiesOfOneEquipmentGoInTheOrderTheyWereMade)
{
    // The newer body is kept first, and its key "10-7100" also sorts before "null-7100". Only the
    // stamps, 20 before 30, can give the expected order.
    offline::keepCaptureBody(offline::captureCacheKey(10, 7100),
                             captureBody(600, 10, 30, QStringLiteral("newer")));
    offline::keepCaptureBody(offline::captureCacheKey(std::nullopt, 7100),
                             captureBody(600, Value(), 20, QStringLiteral("older")));
    EXPECT_EQ(replayNow().sent, 2);
    const QList<Value> sent = updatesSent();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0]["surveys"].toList().at(1)["value"], Value("older"));
    EXPECT_EQ(sent[1]["surveys"].toList().at(1)["value"], Value("newer"));
}

// Work kept by another user goes in that user's session only.
TEST_F(ActivityCaptureQueueTest, AnotherUsersBodyIsNotSent)
{
    offline::keepCaptureBody(offline::captureCacheKey(10, 7100), captureBody(600, 10, 10));
    replayNow();
    // Forgets the first body's request, so the counts below concern the second body alone.
    server.http.clearRequests();
    offline::keepCaptureBody(offline::captureCacheKey(11, 7100), captureBody(600, 11, 20));
    QCoreApplication::processEvents();
    // The author has to be stamped while user 1 is still in session; after the switch the body
    // could no longer be told from user 2's own work.
    replay->stampAuthors();
    replay->setSessionUser(2);
    const offline::CaptureReplayLeft left = runSync(offline::replayActivityCapture(*replay));
    EXPECT_TRUE(updatesSent().isEmpty());
    // Work of others is not counted as left for user 2; it shows up in othersCount() alone.
    EXPECT_EQ(left.total(), 0);
    EXPECT_EQ(replay->othersCount(), 1);

    // Back in user 1's session the body goes out, so it was held and not discarded.
    replay->setSessionUser(1);
    EXPECT_EQ(runSync(offline::replayActivityCapture(*replay)).total(), 0);
    EXPECT_EQ(updatesSent().size(), 1);
}

} // namespace
