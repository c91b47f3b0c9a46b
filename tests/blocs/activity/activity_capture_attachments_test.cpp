// The capture's attachments over the fake company server, online and offline: signatures, files,
// observation pictures and drawing photos (the only ones kept on the device), and the replay of
// the capture's work kept on the device through the one replay.

#include "blocs/activity/activity_capture_bloc.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/asset_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/log_repository.h"
#include "services/offline/activity_capture_queue.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_releves_service.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/json_text.h"
#include "support/shell_test_setup.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const QString kCaptureAssetUpload = QStringLiteral("/api/v3/asset/upload");
const QString kCaptureImageUpload = QStringLiteral("/api/v3/asset/upload_image");
const QString kCaptureUpdateRoute = QStringLiteral("/api/v3/activity_capture_survey/update");
const QString kCaptureDrawingUpload = QStringLiteral("/api/fichier/upload_asset");
const QString kCaptureCapturedValue = QStringLiteral("/api/equipment/releves/set-captured-value");
// A one-pixel PNG, as the signature pad gives it.
const char *const kCapturePng
        = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAA"
          "DUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";

Survey attachedReading(qint64 id, qint64 type, Value value = {})
{
    Survey s;
    s.id = id;
    s.name = QStringLiteral("Relevé %1").arg(id);
    s.type = type;
    s.value = std::move(value);
    s.equipmentId = 7100;
    return s;
}

class CaptureAttachmentsTest : public StoreAndServerSetup
{
public:
    void SetUp() override
    {
        StoreAndServerSetup::SetUp();
        server.route("POST", kCaptureAssetUpload, [this](const RecordedRequest &) {
            return FakeAnswer::json(QByteArray("{\"id\":") + QByteArray::number(++lastAsset) + "}");
        });
        server.route("PUT", kCaptureUpdateRoute,
                     FakeAnswer::json(QByteArray(R"({"content":{"surveys":[{"id":11}]}})")));
        freshBloc();
    }
    void TearDown() override
    {
        bloc.reset();
        StoreAndServerSetup::TearDown();
    }

    // A capture of run 600 with equipment 7100 of activity 4 in hand.
    void freshBloc()
    {
        bloc = std::make_unique<ActivityCaptureBloc>(captureDeps());
        ActivityInstance instance;
        instance.id = 600;
        instance.activityId = 4;
        bloc->setActivityInstance(instance);
        ActivityCaptureState s;
        s.equipment = pump();
        s.surveys = {attachedReading(1, 1, "12"), attachedReading(2, 14), attachedReading(11, 11),
                     attachedReading(13, 13)};
        bloc->emitState(s);
    }

    static Equipment pump()
    {
        Equipment e;
        e.id = 30;
        e.equipmentId = 7100;
        e.activiteId = 4;
        return e;
    }

    ActivityCaptureDeps captureDeps()
    {
        return {captures,
                instances,
                assets,
                files,
                logs,
                ActivityCaptureBox::instance(),
                ActivityBox::instance(),
                ActivityInstanceBox::instance(),
                clock};
    }

    // Runs the event to its end; the statuses it published, in order.
    template<class Event>
    QList<StatusEnum> run(Event event)
    {
        QList<StatusEnum> seen;
        const QMetaObject::Connection c
                = QObject::connect(bloc.get(), &StateHolderBase::changed,
                                   [this, &seen] { seen.append(bloc->state().status); });
        bloc->add(std::move(event));
        runSync(bloc->idle());
        QObject::disconnect(c);
        return seen;
    }

    Survey shown(qint64 id) const
    {
        for (const Survey &s : bloc->state().surveys) {
            if (s.id == id)
                return s;
        }
        ADD_FAILURE() << "reading " << id << " not shown";
        return Survey{};
    }

    QString photoFile()
    {
        const QString path = dir.filePath(QStringLiteral("shot.jpg"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg bytes");
        return path;
    }

    void goOffline() { client.setBaseUrl(unreachableBaseUrl()); }

    ActivityInstanceRepository instances{client, ActivityBox::instance()};
    ActivityCaptureRepository captures{client};
    AssetRepository assets{client};
    FichierRepository files{client};
    LogRepository logs{client};
    FixedClock clock{1'700'000'000'000};
    std::unique_ptr<ActivityCaptureBloc> bloc;
    int lastAsset = 500;
};

TEST_F(CaptureAttachmentsTest, ASignatureIsUploadedThenSentAsTheReadingsValue)
{
    struct Case
    {
        const char *what;
        ValueMap signature;
        Value value;
        QStringList files;
    };
    const QList<Case> cases{
            {"without photo",
             ValueMap{{"signature", kCapturePng}},
             jv(R"({"signatureId":501})"),
             {"signature.png"}},
            {"with photo",
             ValueMap{{"signature", kCapturePng}, {"photo", kCapturePng}},
             jv(R"({"signatureId":501,"photoId":502})"),
             {"signature.png", "photo.png"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        freshBloc();
        lastAsset = 500;
        server.clearRequests();
        EXPECT_EQ(run(ActivityCaptureUploadSignatureEvent{11, c.signature, 9100, 41}).first(),
                  StatusEnum::loading);
        EXPECT_EQ(bloc->state().status, StatusEnum::updated);
        EXPECT_EQ(shown(11).value, c.value);
        EXPECT_EQ(bloc->state().surveyValues.value(9100)[MapKey(qint64(11))], c.value);
        QStringList uploaded;
        for (const RecordedRequest &r : server.requestsTo(kCaptureAssetUpload))
            uploaded.append(r.parts.value(0).fileName);
        EXPECT_EQ(uploaded, c.files);
        const QList<RecordedRequest> updates = server.requestsTo(kCaptureUpdateRoute);
        ASSERT_EQ(updates.size(), 1);
        const Value body = parseJson(updates[0].body);
        EXPECT_EQ(body["processId"], Value(9100));
        EXPECT_EQ(body["stepId"], Value(41));
        ASSERT_EQ(body["surveys"].toList().size(), 1);
        const Value entry = body["surveys"].toList().first();
        EXPECT_EQ(entry["type"], Value(11));
        EXPECT_EQ(parseJson(entry["value"].toText().toUtf8()), c.value);
    }
}

TEST_F(CaptureAttachmentsTest, AFileSetsTheAssetAsValueAndWaitsForTheUpdate)
{
    const QString file = photoFile();
    EXPECT_EQ(run(ActivityCaptureUploadFileEvent{13, file, 9100}),
              QList<StatusEnum>{StatusEnum::changed});
    EXPECT_EQ(shown(13).value, Value(501));
    EXPECT_EQ(bloc->state().surveyValues.value(9100)[MapKey(qint64(13))], Value(file));
    EXPECT_EQ(bloc->state().processId, 9100);
    EXPECT_TRUE(server.requestsTo(kCaptureUpdateRoute).isEmpty());
}

TEST_F(CaptureAttachmentsTest, ObservationPicturesAreAddedAndRemoved)
{
    server.route("POST", kCaptureImageUpload,
                 FakeAnswer::json(QByteArray(R"({"id":77,"nom":"a.jpg","pathname":"/p/a.jpg"})")));
    server.routePrefix("DELETE", "/api/v3/asset/delete/",
                       [](const RecordedRequest &) { return FakeAnswer::json(QByteArray("{}")); });
    // A reading without observation: the picture makes one.
    EXPECT_EQ(run(ActivityCaptureSurveyUploadImageEvent{1, photoFile()}),
              (QList<StatusEnum>{StatusEnum::loading, StatusEnum::uploaded}));
    ASSERT_TRUE(shown(1).observation && shown(1).observation->pictures);
    ASSERT_EQ(shown(1).observation->pictures->size(), 1);
    EXPECT_EQ(shown(1).observation->pictures->at(0).id, 77);
    EXPECT_FALSE(shown(1).observation->id);
    EXPECT_EQ(shown(1).value, Value("12"));

    run(ActivityCaptureSurveyRemoveImageEvent{1, 77});
    EXPECT_EQ(bloc->state().status, StatusEnum::removed);
    EXPECT_TRUE(shown(1).observation->pictures->isEmpty());
    // Without observation nothing changes but the status.
    bloc->emitState([&] {
        ActivityCaptureState s = bloc->state();
        s.status = StatusEnum::success;
        return s;
    }());
    run(ActivityCaptureSurveyRemoveImageEvent{2, 77});
    EXPECT_EQ(bloc->state().status, StatusEnum::removed);
    EXPECT_FALSE(shown(2).observation);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/v3/asset/delete/77")).size(), 2);
}

TEST_F(CaptureAttachmentsTest, ADrawingPhotoOnlineTakesTheServersFileAndHistories)
{
    server.route("POST", "/api/fichier/uploadAll",
                 FakeAnswer::json(QByteArray(R"([{"id":1,"path":"/up/p.jpg"}])")));
    server.route("POST", kCaptureDrawingUpload,
                 FakeAnswer::json(QByteArray(R"({"id":55,"nom":"p.jpg","path":"/up/m.png"})")));
    server.route(
            "POST", kCaptureCapturedValue,
            FakeAnswer::json(QByteArray(
                    R"({"value":"55","savedValue":{"histories":[{"id":3,"valeur":"54","ov_id":9}]}})")));
    const ValueMap drawing{{"tracks", jv(R"([{"type":"image"}])")}, {"mergedFile", kCapturePng}};
    run(ActivityCaptureUploadPhotoEvent{photoFile(), drawing, attachedReading(2, 14), 600, 9100,
                                        41});
    EXPECT_EQ(bloc->state().status, StatusEnum::updated);
    const Survey photo = shown(2);
    EXPECT_EQ(photo.value, Value(55));
    EXPECT_EQ(photo.imageConfig["path"], Value("/up/m.png"));
    EXPECT_FALSE(photo.imageConfig.toMap().contains("histories"));
    ASSERT_TRUE(photo.histories);
    EXPECT_EQ(photo.histories->at(0).ovId, 9);
    const QList<RecordedRequest> captured = server.requestsTo(kCaptureCapturedValue);
    ASSERT_EQ(captured.size(), 1);
    EXPECT_EQ(parseJson(captured[0].body)["objectActiviteId"], Value(30));
    EXPECT_TRUE(offline::OfflineQueue(offline::kReadingImageBox).isEmpty());
}

TEST_F(CaptureAttachmentsTest, ADrawingPhotoOfflineIsKeptOnTheDeviceUnderItsEquipment)
{
    goOffline();
    Survey before = attachedReading(2, 14);
    before.histories = TypedList<SurveyHistory>({SurveyHistory{}});
    bloc->emitState([&] {
        ActivityCaptureState s = bloc->state();
        s.surveys[1] = before;
        return s;
    }());
    const ValueMap drawing{{"tracks", jv(R"([{"type":"image"}])")}, {"mergedFile", kCapturePng}};
    run(ActivityCaptureUploadPhotoEvent{photoFile(), drawing, before, 600, 9100, 41});
    EXPECT_EQ(bloc->state().status, StatusEnum::updated);
    const Survey photo = shown(2);
    const qint64 local = 1'700'000'000'000;
    EXPECT_EQ(photo.value, Value(local));
    EXPECT_EQ(photo.imageConfig["value"], Value(local));
    EXPECT_EQ(photo.histories, before.histories);
    const std::optional<ValueMap> kept = offline::OfflineQueue(offline::kReadingImageBox)
                                                 .get(MapKey(offline::readingImageKey(local)));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->value("activiteInstanceId"), Value(600));
    EXPECT_EQ(kept->value("objectActiviteId"), Value(30));
    EXPECT_EQ(offline::cacheValue(offline::kReadingImagesCacheKey)[4][7100].toList().size(), 1);

    // Cleared offline: the kept photo goes, and the server's value stays, so not done.
    Survey taken = photo;
    run(ActivityCaptureDeletePhotoEvent{taken, 600});
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(bloc->state().failure, CaptureFailure::offline);
    EXPECT_TRUE(offline::OfflineQueue(offline::kReadingImageBox).isEmpty());
    EXPECT_TRUE(offline::cacheValue(offline::kReadingImagesCacheKey)[4][7100].toList().isEmpty());
}

// Offline, only the drawing photo waits on the device; every other failure is an error that
// leaves the readings as they were.
TEST_F(CaptureAttachmentsTest, FailuresEndInErrorAndLeaveTheReadings)
{
    const ValueMap drawing{{"tracks", jv(R"([{"type":"image"}])")}, {"mergedFile", kCapturePng}};
    struct Case
    {
        const char *what;
        bool offline;
        std::function<void(ActivityCaptureBloc &)> send;
        CaptureFailure failure;
    };
    const QString file = photoFile();
    const QList<Case> cases{
            {"signature offline", true,
             [](ActivityCaptureBloc &b) {
                 b.add(ActivityCaptureUploadSignatureEvent{11,
                                                           ValueMap{{"signature", kCapturePng}}});
             },
             CaptureFailure::offline},
            {"signature of no image", false,
             [](ActivityCaptureBloc &b) {
                 b.add(ActivityCaptureUploadSignatureEvent{11, ValueMap{{"signature", ""}}});
             },
             CaptureFailure::unexpected},
            {"signature of a reading not shown", false,
             [](ActivityCaptureBloc &b) {
                 b.add(ActivityCaptureUploadSignatureEvent{99,
                                                           ValueMap{{"signature", kCapturePng}}});
             },
             CaptureFailure::unexpected},
            {"file offline", true,
             [file](ActivityCaptureBloc &b) {
                 b.add(ActivityCaptureUploadFileEvent{13, file});
             },
             CaptureFailure::offline},
            {"picture refused", false,
             [file](ActivityCaptureBloc &b) {
                 b.add(ActivityCaptureSurveyUploadImageEvent{1, file});
             },
             CaptureFailure::server},
            {"picture removal offline", true,
             [](ActivityCaptureBloc &b) {
                 b.add(ActivityCaptureSurveyRemoveImageEvent{1, 7});
             },
             CaptureFailure::offline},
            {"drawing photo refused", false,
             [file, drawing](ActivityCaptureBloc &b) {
                 b.add(ActivityCaptureUploadPhotoEvent{file, drawing, attachedReading(2, 14), 600});
             },
             CaptureFailure::server},
            {"drawing photo offline outside an activity's equipment", true,
             [file, drawing](ActivityCaptureBloc &b) {
                 ActivityCaptureState s = b.state();
                 s.equipment->activiteId.reset();
                 // The equipment takes no part in a publication: the status carries it.
                 s.status = StatusEnum::loading;
                 b.emitState(s);
                 b.add(ActivityCaptureUploadPhotoEvent{file, drawing, attachedReading(2, 14), 600});
             },
             CaptureFailure::offline},
            {"drawing photo clearing refused", false,
             [](ActivityCaptureBloc &b) {
                 b.add(ActivityCaptureDeletePhotoEvent{attachedReading(2, 14, 55), 600});
             },
             CaptureFailure::server},
    };
    server.route("POST", kCaptureImageUpload, FakeAnswer::json(QByteArray("{}"), 500));
    server.route("POST", "/api/fichier/uploadAll", FakeAnswer::json(QByteArray("{}"), 500));
    server.route("POST", kCaptureCapturedValue, FakeAnswer::json(QByteArray("{}"), 500));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.offline)
            goOffline();
        else
            pointClientAt(client, server.baseUrl());
        const QList<Survey> before = bloc->state().surveys;
        c.send(*bloc);
        runSync(bloc->idle());
        EXPECT_EQ(bloc->state().status, StatusEnum::error);
        EXPECT_EQ(bloc->state().failure, c.failure);
        EXPECT_EQ(bloc->state().surveys, before);
        bloc->emitState([&] {
            ActivityCaptureState s = bloc->state();
            s.equipment = pump();
            s.status = StatusEnum::success;
            return s;
        }());
    }
    EXPECT_TRUE(offline::OfflineQueue(offline::kReadingImageBox).isEmpty());
    EXPECT_TRUE(server.requestsTo(kCaptureUpdateRoute).isEmpty());
}

// A change made offline in a process is kept by the holder and sent by its replay; the replay
// says error while anything is left.
TEST_F(CaptureAttachmentsTest, TheReplaySendsWhatTheCaptureKeptAndSaysWhenSomethingIsLeft)
{
    offline::OfflineReplay replay;
    replay.setRetryDelays(60000, 60000);
    replay.setSessionUser(1);
    ProcessBox processes{*store};
    ActivityInstanceBox instanceBox{*store};
    offline::CaptureReplayNotes notes;
    notes.sent = [this](const ValueMap &body, const ValueMap &answer) {
        bloc->captureBodySent(body, answer);
    };
    offline::addActivityCaptureQueue(replay, client, processes, instanceBox, std::move(notes));

    // Nothing kept, and no replay given: error.
    EXPECT_EQ(run(ActivityCaptureSyncEvent{}).last(), StatusEnum::error);
    bloc->useOfflineReplay(replay);
    server.route("POST", "/api/activite_instance/get_progression_ratio",
                 FakeAnswer::json(QByteArray("0.5")));
    const QList<StatusEnum> nothingKept = run(ActivityCaptureSyncEvent{});
    EXPECT_EQ(nothingKept.first(), StatusEnum::loading);
    EXPECT_EQ(nothingKept.last(), StatusEnum::success);

    ActivityCapture data;
    data.equipments = TypedList<Equipment>({pump()});
    bloc->emitState([&] {
        ActivityCaptureState s = bloc->state();
        s.data = data;
        s.objectActivityValues = {ValueMap{{"id", 1}}};
        return s;
    }());
    goOffline();
    run(ActivityCaptureSurveyChangeEvent{1, "14", 9100, 41});
    EXPECT_EQ(bloc->state().status, StatusEnum::updated);
    ASSERT_EQ(offline::keptCaptureBodies().size(), 1);

    pointClientAt(client, server.baseUrl());
    server.route("PUT", kCaptureUpdateRoute,
                 FakeAnswer::json(QByteArray(R"({"message":"down"})"), 500));
    server.clearRequests();
    EXPECT_EQ(run(ActivityCaptureSyncEvent{}).last(), StatusEnum::error);
    EXPECT_EQ(bloc->state().failure, CaptureFailure::server);
    EXPECT_EQ(offline::keptCaptureBodies().size(), 1);
    EXPECT_EQ(server.requestsTo(kCaptureUpdateRoute).size(), 1);

    server.route("PUT", kCaptureUpdateRoute,
                 FakeAnswer::json(QByteArray(R"({"content":{"surveys":[],"completed":true}})")));
    EXPECT_EQ(run(ActivityCaptureSyncEvent{}).last(), StatusEnum::success);
    EXPECT_TRUE(offline::keptCaptureBodies().isEmpty());
    EXPECT_TRUE(bloc->state().objectActivityValues.isEmpty());
    EXPECT_TRUE(bloc->state().data->equipments.at(0).completed.value_or(false));
    const QList<RecordedRequest> sent = server.requestsTo(kCaptureUpdateRoute);
    ASSERT_EQ(sent.size(), 2);
    const Value body = parseJson(sent[1].body);
    EXPECT_EQ(body["activityInstanceId"], Value(600));
    EXPECT_EQ(body["processId"], Value(9100));
    // The progress of the run in hand is asked again after each replay, failed or not.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/activite_instance/get_progression_ratio"))
                      .size(),
              2);
}

} // namespace
