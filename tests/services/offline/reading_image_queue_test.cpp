// The photos of activity readings kept on the device, replayed against the fake company server
// with the process work they depend on.

#include "core/registry.h"
#include "services/offline/process_releves_service.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_queues.h"
#include "storages/abstract_box.h"
#include "storages/activity_boxes.h"
#include "storages/box_registry.h"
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

const QString kPictureUpload = QStringLiteral("/api/fichier/uploadAll");
const QString kDrawingUpload = QStringLiteral("/api/fichier/upload_asset");
const QString kCapturedValue = QStringLiteral("/api/equipment/releves/set-captured-value");

// Owns everything a replay needs: a store in a temporary directory, the fake company server, the
// client that talks to it and the replay under test. m_dir is declared before m_store, so the
// directory is still there when the store is destroyed.
class ReadingImageQueueTest : public ::testing::Test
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
        // The store must be open before this line, because the box classes handed to the queues
        // below are provided over it.
        provideBoxes(m_boxes, *m_store);
        replay = std::make_unique<offline::OfflineReplay>();
        offline::addProcessQueues(*replay, client, m_boxes.get<ProcessBox>(),
                                  m_boxes.get<ActivityInstanceBox>());
        offline::addReadingImageQueue(*replay, client, m_boxes.get<ActivityInstanceBox>());
        replay->setRetryDelays(60000, 60000);
        replay->setSessionUser(1);
        routeUploads();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the replay works on the boxes, and the scoped
        // use was built from *m_store, so both go before the store.
        replay.reset();
        m_use.reset();
        m_store.reset();
    }

    void routeUploads()
    {
        // The answers of a successful upload. The id 55 given for the drawing is what the
        // captured-value request must then carry as its value. The second test calls this again to
        // undo its own 204 answer.
        server.http.route("POST", kPictureUpload,
                          FakeAnswer::json(QByteArray(R"([{"id":1,"path":"/up/p.jpg"}])")));
        server.http.route("POST", kDrawingUpload, FakeAnswer::json(QByteArray(R"({"id":55})")));
        server.http.route("POST", kCapturedValue,
                          FakeAnswer::json(QByteArray(R"({"value":"55","savedValue":{}})")));
    }

    // The photo of reading 3 of equipment 20 in activity 10, taken in activity instance
    // `instance`; its local value id.
    qint64 queuePhoto(qint64 instance, const char *tracks = R"([{"type":"image"}])")
    {
        const QString photo = m_dir.filePath(QStringLiteral("p.jpg"));
        // WriteOnly truncates, so a second call in the same test rewrites the same p.jpg.
        QFile f(photo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("photo");
        f.close();
        Survey reading;
        reading.id = 3;
        reading.name = QStringLiteral("Pression");
        reading.type = 14;
        reading.equipmentId = 20;
        ValueMap payload;
        payload.insert("tracks", jv(tracks));
        payload.insert("mergedFile", QStringLiteral("data:image/png;base64,TQ=="));
        // The arguments come back in the captured-value request: 20 as equipmentId, 30 as
        // objectActiviteId, the reading's id 3 as id and its type 14 as inputType. Changing one
        // here means changing the expected body too.
        const ValueMap config = ProcessRelevesService::saveImageToLocal(instance, 10, 20, photo, 30,
                                                                        payload, reading, m_clock);
        return config.value("id").toInt();
    }

    static Box &box(const char *name)
    {
        return boxStore().box(QString::fromLatin1(name), BoxKind::untyped());
    }

    offline::ReplaySummary replayNow()
    {
        // queuePhoto is not run through runSync, so events still pending after it get their turn
        // before the replay starts.
        QCoreApplication::processEvents();
        return runSync(replay->run(), 60000);
    }

    bool indexEmpty() const
    {
        // Looks just under activity 10 and equipment 20, the pair queuePhoto uses; a photo kept
        // under another pair would not be seen here.
        return offline::cacheValue(offline::kReadingImagesCacheKey)[10][20].toList().isEmpty();
    }

    ProcessServer server;
    ApiClient client;
    std::unique_ptr<offline::OfflineReplay> replay;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ScopedBoxStore> m_use;
    // The box classes the queues take, over the test's store.
    Registry m_boxes;
    FixedClock m_clock{1'700'000'000'000};
};

TEST_F(ReadingImageQueueTest, APhotoOfAnInstanceMadeOfflineGoesOnceUnderTheServersInstanceId)
{
    // Process 5000 and its activity instance 900 were made on the device.
    runSync(box(offline::kCreationBox)
                    .put(MapKey(qint64(5000)),
                         jv(R"({"processModeleId":3,"processId":5000,"tableauId":2})")));
    // rawData maps metric 55 and step 41 to instance 900, the same ids the ActivityInstance below
    // carries, so the process and its instance agree.
    runSync(box(offline::kDataBox)
                    .put(MapKey(qint64(5000)),
                         jv(R"({"id":5000,"processId":5000,"processModeleId":3,"rawData":{"55":{"41":900}}})")));
    ActivityInstance instance;
    instance.id = 900;
    instance.activityId = 4;
    instance.processId = 5000;
    instance.stepId = 41;
    instance.metricId = 55;
    runSync(ActivityInstanceBox::instance().putAwaited(MapKey(qint64(900)), instance));
    runSync(box(offline::kActivityInstanceCreationBox)
                    .put(MapKey(qint64(900)), jv(R"({"id":900,"activiteId":4})")));
    queuePhoto(900);
    ASSERT_FALSE(indexEmpty());

    EXPECT_EQ(replayNow().left(), 0);
    // A second replay with nothing to send shows that the first one cleared its work, which is the
    // "once" of the test's name.
    EXPECT_EQ(replayNow().sent, 0);

    const QStringList watched{"/api/v3/process/create", kPictureUpload, kDrawingUpload,
                              kCapturedValue};
    QStringList order;
    // Other requests are left out, but a repeated one of the four stays in the list and breaks the
    // comparison, so this checks both order and number.
    for (const RecordedRequest &r : server.http.requests()) {
        if (watched.contains(r.path))
            order.append(r.path);
    }
    EXPECT_EQ(order, watched);
    const RecordedRequest captured = server.http.requestsTo(kCapturedValue).first();
    EXPECT_EQ(captured.queryValues(QStringLiteral("autoRefresh")), QStringList{"false"});
    // activiteInstanceId is the server's 4242, not the local 900 the photo was queued under.
    // Comparing parsed JSON makes the order of the keys irrelevant.
    EXPECT_EQ(parseJson(captured.body),
              jv(R"({"equipmentId":20,"id":3,"inputType":14,"value":"55",)"
                 R"("activiteInstanceId":4242,"objectActiviteId":30})"));
    EXPECT_TRUE(offline::OfflineQueue(offline::kReadingImageBox).isEmpty());
    EXPECT_TRUE(indexEmpty());
}

TEST_F(ReadingImageQueueTest, AFailedPhotoStaysAndAnUnreadableOneIsListedWithoutARequest)
{
    queuePhoto(77);
    // The drawing is on the server, its reading's value is not.
    server.http.route("POST", kCapturedValue, FakeAnswer::empty(204));
    // With 204 and no body the reading's value does not count as saved: the photo is kept and its
    // index entry stays.
    offline::ReplaySummary s = replayNow();
    EXPECT_EQ(s.kept, 1);
    EXPECT_FALSE(indexEmpty());

    routeUploads();
    EXPECT_EQ(replayNow().sent, 1);
    // Counted over both replays: the drawing went up in the first one and is not sent again, while
    // the captured value was tried twice.
    EXPECT_EQ(server.http.requestsTo(kDrawingUpload).size(), 1);
    EXPECT_EQ(server.http.requestsTo(kCapturedValue).size(), 2);
    EXPECT_TRUE(indexEmpty());

    server.http.clearRequests();
    // The tracks "[1]" are valid JSON but hold a number where the default has an object, which is
    // what makes the drawing unreadable. Requests were cleared just before, so the empty list
    // below speaks for this replay alone.
    queuePhoto(77, "[1]");
    s = replayNow();
    EXPECT_EQ(s.refused, 1);
    EXPECT_TRUE(server.http.requests().isEmpty());
    const QList<offline::WaitingWork> listed = replay->waiting();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].reason, QStringLiteral("Le dessin de la photo ne peut pas être lu"));
    // The label is built with the name queuePhoto gave the reading, so a user can tell which photo
    // is waiting.
    EXPECT_EQ(listed[0].work.label, QStringLiteral("Photo du relevé « Pression »"));
}

} // namespace
