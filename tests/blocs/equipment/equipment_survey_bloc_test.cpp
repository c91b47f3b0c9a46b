// The readings holder of the equipment detail: the save body by reading type, the offline
// queues, and their replay against the fake company server.

#include "blocs/equipment/equipment_survey_bloc.h"

#include "equipment_fixture.h"
#include "repositories/asset_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/survey_repository.h"
#include "services/offline/offline_replay.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "support/multipart_parts.h"

#include <QCoreApplication>
#include <QFile>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Exercises the readings of equipment 7 from load to save, along with the two queues that hold
// work done offline. A test adds events to the bloc, waits with settle(), then looks at the state,
// the queue boxes or the requests the fake server recorded. Offline saves go to the save queue,
// photos and recordings to the asset queue, and replayNow() sends both once the server can be
// reached. The bloc, the queues and the replay work on one store, which lets restart() drop them
// and build them again from the files.
const QString kUpdate = QStringLiteral("/api/v3/equipment_survey/update");
// A direct save is a PUT of one object to kUpdate. The replay posts the same kind of object here,
// wrapped in an array of one.
const QString kSync = QStringLiteral("/api/v3/equipment_survey/sync");
// A queued photo takes three requests in this order: the picture gives a path, the drawing that
// includes the path gives an id, and that id becomes the captured value of the reading.
const QString kSurveyPictureUpload = QStringLiteral("/api/fichier/uploadAll");
const QString kSurveyDrawingUpload = QStringLiteral("/api/fichier/upload_asset");
const QString kSurveyCapturedValue = QStringLiteral("/api/equipment/releves/set-captured-value");

// The equipment id is fixed at 7, the one the fixture loads and saves.
Survey reading(qint64 id, qint64 type, Value value)
{
    Survey s;
    s.id = id;
    s.name = QStringLiteral("r%1").arg(id);
    s.type = type;
    s.value = std::move(value);
    s.equipmentId = 7;
    return s;
}

class EquipmentSurveyBlocTest : public EquipmentTest
{
protected:
    void SetUp() override
    {
        EquipmentTest::SetUp();
        makeBloc();
        // The answer lists Pression before Photo. After a load, data[0] is Photo (id 1) and
        // data[1] is Pression (id 2), and the tests below rely on these positions.
        server.route("GET", "/api/releves/get-all-values/7/Releves",
                     FakeAnswer::json(QByteArray(R"([
            {"object_propriete_id": 2, "name": "Pression", "type": 1, "equipement_id": 7, "idx": 2},
            {"object_propriete_id": 1, "name": "Photo", "type": 14, "equipement_id": 7, "idx": 1}])")));
        server.route("PUT", kUpdate, FakeAnswer::json(QByteArray("{}")));
        server.route("POST", kSync, FakeAnswer::json(QByteArray("{}")));
        startReplay();
    }
    void TearDown() override
    {
        // Running events end before the bloc goes, and the bloc and the replay go before the base
        // fixture takes down what it owns.
        runSync(bloc->idle());
        bloc.reset();
        replay.reset();
        EquipmentTest::TearDown();
    }
    void makeBloc()
    {
        // Replacing the box destroys the one an earlier bloc was built on, so that bloc has to be
        // reset first, as restart() does.
        readings = std::make_unique<SurveyBox>(*store);
        bloc = std::make_unique<EquipmentSurveyBloc>(surveys, assets, fichiers, *readings);
    }
    void startReplay()
    {
        // An earlier replay is replaced before the equipment box, so it is gone by the time the
        // box it was given is destroyed.
        replay = std::make_unique<offline::OfflineReplay>();
        equipment = std::make_unique<EquipmentBox>(*store);
        addSurveyQueues(*replay, client, *store, *equipment);
        // Long delays keep an unsent entry from being tried again by itself while a test counts
        // requests; the runs are the ones a test starts.
        replay->setRetryDelays(60000, 60000);
        replay->setSessionUser(1);
    }
    // The program stopped and started again: the store is read back from its files, and the
    // readings of the equipment open again.
    void restart()
    {
        // Everything that uses the store is released before the store itself, and the old store is
        // closed before the same directory is opened again. The readings and equipment boxes still
        // belong to the old store until makeBloc() and startReplay() replace them, so nothing may
        // use them in between.
        settle();
        bloc.reset();
        replay.reset();
        scoped.reset();
        store.reset();
        store = openTestStore(dir.path());
        scoped = std::make_unique<ScopedBoxStore>(*store);
        makeBloc();
        startReplay();
        load();
    }
    offline::ReplaySummary replayNow()
    {
        // Events already posted to the Qt loop are handled before the run starts, so whatever the
        // test triggered through the loop has taken effect.
        QCoreApplication::processEvents();
        return runSync(replay->run());
    }
    void routeUploads()
    {
        // The path answered here has to turn up in the drawing's track, and the id 55 of the next
        // answer has to turn up as the reading's value. A test that wants one step to fail
        // replaces that route after calling this method.
        server.route("POST", kSurveyPictureUpload,
                     FakeAnswer::json(QByteArray(R"([{"id":1,"path":"/up/shot.png"}])")));
        server.route("POST", kSurveyDrawingUpload, FakeAnswer::json(QByteArray(R"({"id":55})")));
        server.route(
                "POST", kSurveyCapturedValue,
                FakeAnswer::json(QByteArray(R"({"value":"55","savedValue":{"histories":[]}})")));
    }
    QString photoFile(const char *name = "shot.png")
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // The file is closed when the method returns, which flushes the bytes before a caller uses
        // the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
        return path;
    }
    // Offline: the photo of reading 1 queued, the reading showing the placeholder.
    void queuePhoto()
    {
        const ValueMap payload = jsonObject(
                R"({"titre":"Schema","mergedFile":"data:image/png;base64,UE5H","tracks":[{"x":1}]})");
        // Needs an earlier load(), since data[0] must exist and be the Photo reading.
        bloc->add(SurveyUploadDrawingPhotoEvent{photoFile(), payload, bloc->state().data[0]});
        settle();
    }
    void save()
    {
        // The bloc itself decides between sending and queueing, so the same helper serves online
        // and offline tests.
        bloc->add(SurveyUpdateEvent{node(7, "Pompe")});
        settle();
    }
    QList<QByteArray> bodiesTo(const QString &path)
    {
        // Bodies are kept as raw bytes in the order of arrival, so a comparison also covers the
        // order of the saves and whether a value is sent as text or as a number.
        QList<QByteArray> out;
        for (const RecordedRequest &r : server.requestsTo(path))
            out.append(r.body);
        return out;
    }
    void settle() { runSync(bloc->idle()); }
    void load()
    {
        bloc->add(SurveyGetByEquipmentEvent{node(7, "Pompe")});
        settle();
    }
    QList<Value> queued(const char *name)
    {
        QList<Value> out;
        // The box is looked up at each call, so the result is also right after restart() has
        // opened a new store.
        box(name).forEach([&](const MapKey &, const Value &v) { out.append(v); });
        return out;
    }

    // Members are destroyed in reverse order: the replay and the bloc go before the boxes, and
    // those before the repositories.
    SurveyRepository surveys{client};
    AssetRepository assets{client};
    FichierRepository fichiers{client};
    std::unique_ptr<SurveyBox> readings;
    std::unique_ptr<EquipmentBox> equipment;
    std::unique_ptr<EquipmentSurveyBloc> bloc;
    std::unique_ptr<offline::OfflineReplay> replay;
};

TEST(EquipmentSurveySaveBody, EachReadingTypeIsSentInItsForm)
{
    Survey single = reading(3, 3, Value(QStringLiteral("Bon")));
    Option good;
    good.choi = QStringLiteral("Bon");
    single.choices = TypedList<Option>({good});
    // The copy keeps the single choice "Bon", so "Mauvais" matches none of its choices.
    Survey unmatched = single;
    unmatched.id = 4;
    unmatched.value = Value(QStringLiteral("Mauvais"));
    Survey nfc = reading(9, 9, Value(QStringLiteral("TAG-1")));
    nfc.tagNFC = QStringLiteral("TAG-1");
    Survey wrongNfc = nfc;
    // The copy keeps the tag TAG-1, so the value TAG-2 does not match it.
    wrongNfc.id = 10;
    wrongNfc.value = Value(QStringLiteral("TAG-2"));
    // Twelve readings go in and eleven come out. A null value drops the reading, while a value
    // that matches no choice or tag is still sent, as an empty text.
    const QList<Survey> readings{
            reading(1, 1, Value(qint64(12))),
            reading(2, 2, Value(QStringLiteral("a\"b"))),
            single,
            unmatched,
            reading(5, 5, Value(QDateTime(QDate(2024, 1, 31), QTime(10, 20)))),
            reading(6, 6, Value(QStringLiteral("09:05"))),
            reading(7, 4, Value(ValueList{Value(QStringLiteral("x")), Value(QStringLiteral("y"))})),
            nfc,
            wrongNfc,
            reading(11, 11, Value(ValueMap{{"sig", qint64(1)}})),
            reading(12, 1, Value()), // not filled: left out
            reading(14, 14, Value(EquipmentSurveyBloc::kLocalPhotoValue)),
    };
    // Text is encoded as JSON and then placed in a JSON string, so a"b is escaped twice. The date
    // loses its time, 09:05 becomes 9:5 without leading zeros, and the list becomes JSON text. A
    // matching choice goes as plain text, while type 11 stays a real object. The local photo
    // placeholder comes out as "-9999" here, because saveBody() itself does not filter it.
    EXPECT_EQ(toJson(Value(EquipmentSurveyBloc::saveBody(readings, 7))),
              QByteArray(R"({"surveys":[)"
                         R"({"id":1,"value":"12","type":1},)"
                         R"({"id":2,"value":"\"a\\\"b\"","type":2},)"
                         R"({"id":3,"value":"Bon","type":3},)"
                         R"({"id":4,"value":"","type":3},)"
                         R"({"id":5,"value":"\"2024-01-31\"","type":5},)"
                         R"({"id":6,"value":"\"9:5\"","type":6},)"
                         R"({"id":7,"value":"[\"x\",\"y\"]","type":4},)"
                         R"({"id":9,"value":"\"TAG-1\"","type":9},)"
                         R"({"id":10,"value":"","type":9},)"
                         R"({"id":11,"value":{"sig":1},"type":11},)"
                         R"({"id":14,"value":"-9999","type":14}],"equipmentId":7})"));
    // With no readings the surveys key is still there, holding an empty array.
    EXPECT_EQ(toJson(Value(EquipmentSurveyBloc::saveBody({}, 7))),
              R"({"surveys":[],"equipmentId":7})");
}

TEST_F(EquipmentSurveyBlocTest, ALoadOrdersStoresAndResetsTheReadings)
{
    load();
    ASSERT_EQ(bloc->state().data.size(), 2);
    // Photo came second in the answer, so the load has reordered the readings.
    EXPECT_EQ(bloc->state().data[0].name, "Photo");
    EXPECT_EQ(bloc->state().status, StatusEnum::success);

    // Offline: the stored readings of that equipment; none for one never loaded.
    goOffline();
    load();
    EXPECT_EQ(bloc->state().data.size(), 2);
    // The empty list has to replace the two readings of equipment 7 still in the state, and having
    // nothing stored counts as success, not as an error.
    bloc->add(SurveyGetByEquipmentEvent{node(8, "Vanne")});
    settle();
    EXPECT_TRUE(bloc->state().data.isEmpty());
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
}

TEST_F(EquipmentSurveyBlocTest, ASaveIsSentOrQueuedAndLeavesOnlyPhotoValues)
{
    load();
    // Changes are matched by reading id, not by position. Reading 2 is changed first, yet the body
    // below lists reading 1 first, in the order of the state.
    bloc->add(SurveyChangeEvent{2, Value(qint64(5))});
    bloc->add(SurveyChangeEvent{1, Value(qint64(40))});
    settle();
    bloc->add(SurveyUpdateEvent{node(7, "Pompe")});
    settle();
    EXPECT_EQ(
            server.lastRequest().body,
            R"({"surveys":[{"id":1,"value":"40","type":14},{"id":2,"value":"5","type":1}],"equipmentId":7})");
    EXPECT_EQ(bloc->state().status, StatusEnum::created);
    // The save clears Pression, so it starts empty for the next entry, while the photo reading
    // keeps its 40.
    EXPECT_EQ(bloc->state().data[0].value, Value(qint64(40)));
    EXPECT_TRUE(bloc->state().data[1].value.isNull());

    goOffline();
    bloc->add(SurveyChangeEvent{2, Value(qint64(6))});
    // Added without waiting in between; the change is handled before the save because events run
    // in the order they were added.
    bloc->add(SurveyUpdateEvent{node(7, "Pompe")});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::created);
    // Exactly one entry, so the earlier online save left nothing in the queue.
    ASSERT_EQ(queued(EquipmentSurveyBloc::kSaveQueueBox).size(), 1);
}

TEST_F(EquipmentSurveyBlocTest, AnOfflinePhotoShowsLocallyAndIsQueued)
{
    load();
    goOffline();
    // A copy taken before the upload, so it still has no value. The same copy is used for the
    // removal at the end.
    const Survey photo = bloc->state().data[0];
    ValueMap payload{{"tracks", ValueList{Value(qint64(1))}}, {"titre", QStringLiteral("t")}};
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    QFile file(shot);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    // The file object lives until the end of the test, so it is closed by hand to have the bytes
    // on disk before the bloc handles the photo.
    file.close();
    bloc->add(SurveyUploadDrawingPhotoEvent{shot, payload, photo});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().data[0].value, Value(EquipmentSurveyBloc::kLocalPhotoValue));
    EXPECT_EQ(bloc->state().data[0].imageConfig["nom"], Value(QStringLiteral("shot.png")));
    // The key is the equipment id and the reading id, here 7 and 1, so a second photo of the same
    // reading would fall on the same key.
    EXPECT_TRUE(
            box(EquipmentSurveyBloc::kAssetQueueBox).containsKey(MapKey(QStringLiteral("7-1"))));

    // Saved online before the photo is sent: the placeholder stays on the device.
    goOnline();
    bloc->add(SurveyChangeEvent{2, Value(qint64(3))});
    save();
    // Reading 1 is missing from the body although saveBody() would write its placeholder as
    // "-9999", so the online save leaves it out beforehand.
    EXPECT_EQ(server.requestsTo(kUpdate).last().body,
              R"({"surveys":[{"id":2,"value":"3","type":1}],"equipmentId":7})");
    goOffline();

    // Removed again offline: the queued upload goes with it.
    bloc->add(SurveyDeleteDrawingPhotoEvent{photo});
    settle();
    EXPECT_TRUE(bloc->state().data[0].value.isNull());
    EXPECT_TRUE(queued(EquipmentSurveyBloc::kAssetQueueBox).isEmpty());
}

TEST_F(EquipmentSurveyBlocTest, TheReplaySendsEachQueuedSaveOnceAndKeepsOneQueuedMeanwhile)
{
    load();
    goOffline();
    for (qint64 v : {1, 2}) {
        bloc->add(SurveyChangeEvent{2, Value(v)});
        save();
    }
    // Two saves of the same reading stay two entries and are not merged.
    ASSERT_EQ(queued(EquipmentSurveyBloc::kSaveQueueBox).size(), 2);
    goOnline();
    FakeAnswer slow = FakeAnswer::json(QByteArray("{}"));
    // The delay holds the first request open long enough to add another save while the run is
    // under way.
    slow.delayMs = 200;
    server.route("POST", kSync, slow);
    server.clearRequests();
    QCoreApplication::processEvents();
    // The task is kept and awaited only further down, after the late save has been added.
    QCoro::Task<offline::ReplaySummary> running = replay->run();
    ASSERT_TRUE(server.waitForRequests(1));
    // A save queued while the replay's request runs.
    const ValueMap late
            = jsonObject(R"({"surveys":[{"id":2,"value":"9","type":1}],"equipmentId":7})");
    // Written straight to the box, without the bloc, so that the entry appears at a known moment
    // of the run.
    runSync(box(EquipmentSurveyBloc::kSaveQueueBox).add(Value(late)));
    // The run counts the two entries present when it started. The late one is neither sent nor
    // removed with them, as the last check shows.
    EXPECT_EQ(runSync(std::move(running)).sent, 2);
    EXPECT_EQ(bodiesTo(kSync),
              (QList<QByteArray>{
                      R"([{"surveys":[{"id":2,"value":"1","type":1}],"equipmentId":7}])",
                      R"([{"surveys":[{"id":2,"value":"2","type":1}],"equipmentId":7}])"}));
    EXPECT_EQ(queued(EquipmentSurveyBloc::kSaveQueueBox), QList<Value>{Value(late)});
}

TEST_F(EquipmentSurveyBlocTest, AQueuedPhotoIsUploadedOnceByTheReplayAndLeavesTheQueue)
{
    load();
    goOffline();
    queuePhoto();
    ASSERT_EQ(queued(EquipmentSurveyBloc::kAssetQueueBox).size(), 1);
    // The type is stored with the entry, because the replay has only the queue to go by.
    ASSERT_EQ(queued(EquipmentSurveyBloc::kAssetQueueBox)[0]["type"], Value(qint64(14)));

    goOnline();
    routeUploads();
    server.clearRequests();
    // A second run finds the queue empty and sends the photo no more.
    EXPECT_EQ(replayNow().sent, 1);
    EXPECT_EQ(replayNow().sent, 0);
    const QList<RecordedRequest> uploads = server.requestsTo(kSurveyDrawingUpload);
    ASSERT_EQ(uploads.size(), 1);
    // The track {"x":1} has gained the path from the picture's answer, so the picture must be
    // uploaded before the drawing.
    EXPECT_EQ(describe(uploads[0]),
              QStringList({"upload_type=3", "titre=Schema", "merged_png=data:image/png;base64,UE5H",
                           R"(image_drawing_track=[{"x":1,"path":"/up/shot.png"}])"}));
    const QList<RecordedRequest> captured = server.requestsTo(kSurveyCapturedValue);
    ASSERT_EQ(captured.size(), 1);
    // The value is the id 55 from the drawing's answer, sent as text.
    EXPECT_EQ(captured[0].json().toObject().value("value").toString(), "55");
    EXPECT_TRUE(queued(EquipmentSurveyBloc::kAssetQueueBox).isEmpty());
}

TEST_F(EquipmentSurveyBlocTest, APhotoGoesBeforeItsReadingsSavesWhichCarryItsServerValue)
{
    load();
    goOffline();
    // Saved with the photo reading's earlier value, then the photo, then saved again with the
    // photo's placeholder.
    bloc->add(SurveyChangeEvent{1, Value(qint64(40))});
    bloc->add(SurveyChangeEvent{2, Value(qint64(5))});
    save();
    // The photo is queued after the first save and before the second, so the run has to put it
    // ahead of a save that is older than it.
    queuePhoto();
    ASSERT_EQ(bloc->state().data[0].value, Value(EquipmentSurveyBloc::kLocalPhotoValue));
    save();
    ASSERT_EQ(queued(EquipmentSurveyBloc::kSaveQueueBox).size(), 2);

    goOnline();
    routeUploads();
    server.clearRequests();
    // One photo and two saves make three.
    EXPECT_EQ(replayNow().sent, 3);
    EXPECT_EQ(replayNow().sent, 0);

    QStringList order;
    for (const RecordedRequest &r : server.requests())
        order.append(r.path);
    EXPECT_EQ(order,
              (QStringList{kSurveyPictureUpload, kSurveyDrawingUpload, kSurveyCapturedValue, kSync,
                           kSync}));
    // The first save was queued with 40 and the second with the placeholder, and both leave with
    // 55. The second has no reading 2, because the first save had cleared it.
    EXPECT_EQ(
            bodiesTo(kSync),
            (QList<QByteArray>{
                    R"([{"surveys":[{"id":1,"value":"55","type":14},{"id":2,"value":"5","type":1}],"equipmentId":7}])",
                    R"([{"surveys":[{"id":1,"value":"55","type":14}],"equipmentId":7}])"}));
    EXPECT_TRUE(queued(EquipmentSurveyBloc::kAssetQueueBox).isEmpty());
    EXPECT_TRUE(queued(EquipmentSurveyBloc::kSaveQueueBox).isEmpty());
}

TEST_F(EquipmentSurveyBlocTest, ARecordingGoesBeforeItsReadingsSaveAndTheDevicesOwnFieldsStay)
{
    // Replaces the fixture's readings with a set that has an audio reading, so it has to come
    // before load().
    server.route("GET", "/api/releves/get-all-values/7/Releves", FakeAnswer::json(QByteArray(R"([
        {"object_propriete_id": 2, "name": "Pression", "type": 1, "equipement_id": 7, "idx": 2},
        {"object_propriete_id": 3, "name": "Audio", "type": 13, "equipement_id": 7, "idx": 3}])")));
    load();
    goOffline();
    bloc->add(SurveyUploadAssetEvent{3, photoFile("clip.m4a")});
    settle();
    // The save holds the value the reading showed before the recording.
    bloc->add(SurveyChangeEvent{2, Value(qint64(6))});
    bloc->add(SurveyChangeEvent{3, Value(qint64(12))});
    save();

    goOnline();
    server.route("POST", "/api/v3/asset/upload",
                 FakeAnswer::json(QByteArray(R"({"id":91,"nom":"clip.m4a"})")));
    // The recording counts as one entry and the save as another.
    EXPECT_EQ(replayNow().sent, 2);
    // The recording's own entry goes first, with the new id 91 as a number and the fields name and
    // equipmentId. In the save that follows, the 12 entered for reading 3 has become "91", as
    // text, while reading 2 keeps its 6.
    EXPECT_EQ(
            bodiesTo(kSync),
            (QList<QByteArray>{
                    R"([{"id":3,"name":"Audio","value":91,"type":13,"equipmentId":7}])",
                    R"([{"surveys":[{"id":2,"value":"6","type":1},{"id":3,"value":"91","type":13}],"equipmentId":7}])"}));
}

TEST_F(EquipmentSurveyBlocTest, AFailedUploadKeepsThePhotoAndItsSaveAndTheNextRunSendsBoth)
{
    struct Case
    {
        const char *what;
        QString path;
        FakeAnswer answer;
        qsizetype uploads; // pictures sent over both runs
    };
    FakeAnswer dropped;
    dropped.closeWithoutAnswer = true;
    // A count of 2 means that the second run starts again from the picture. In the last case it is
    // 1, because the result of the finished drawing is kept in between.
    const Case cases[] = {
            {"picture refused by a busy server", kSurveyPictureUpload,
             FakeAnswer::json(QByteArray(R"({"message":"busy"})"), 500), 2},
            {"drawing's answer lost", kSurveyDrawingUpload, dropped, 2},
            // The drawing is on the server: the next run only sets the reading's value.
            {"captured value answered without content", kSurveyCapturedValue,
             FakeAnswer::empty(204), 1},
    };
    load();
    // The cases share one fixture. Each ends with both queues empty, so the next starts from the
    // same point.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        goOffline();
        queuePhoto();
        save();
        goOnline();
        routeUploads();
        // Comes after routeUploads(), so only this one step gets the failing answer and the others
        // succeed.
        server.route("POST", c.path, c.answer);
        server.clearRequests();
        offline::ReplaySummary s = replayNow();
        // The photo was tried and kept. Its save was not tried and counts as waiting, since it
        // would otherwise go out without the photo's value.
        EXPECT_EQ(s.kept, 1);
        EXPECT_EQ(s.waiting, 1);
        EXPECT_TRUE(server.requestsTo(kSync).isEmpty());
        const QList<offline::WaitingWork> listed = replay->waiting();
        ASSERT_EQ(listed.size(), 2);
        EXPECT_EQ(listed[0].work.label, QStringLiteral("Photo du relevé « Photo »"));
        // A server error, a lost answer or an empty answer is a failure to try again, not a
        // refusal.
        EXPECT_FALSE(listed[0].refused);

        // Nothing is lost when the program stops in between.
        restart();
        // Puts the good answer back for the step that failed.
        routeUploads();
        s = replayNow();
        EXPECT_EQ(s.sent, 2);
        EXPECT_EQ(s.left(), 0);
        // The requests were last cleared before the first run, so this is the total of both runs.
        EXPECT_EQ(server.requestsTo(kSurveyPictureUpload).size(), c.uploads);
        EXPECT_EQ(bodiesTo(kSync),
                  QList<QByteArray>{
                          R"([{"surveys":[{"id":1,"value":"55","type":14}],"equipmentId":7}])"});
        EXPECT_TRUE(queued(EquipmentSurveyBloc::kAssetQueueBox).isEmpty());
        EXPECT_TRUE(queued(EquipmentSurveyBloc::kSaveQueueBox).isEmpty());
    }
}

TEST_F(EquipmentSurveyBlocTest, ASaveAnsweredWithoutContentOrUnreadablyStaysQueued)
{
    // An answer with a success status is not enough: the 204 has no body and the second answer is
    // an array, and in both cases the save must stay queued until an object comes back.
    const std::pair<const char *, FakeAnswer> answers[] = {
            {"no content", FakeAnswer::empty(204)},
            {"not an object", FakeAnswer::json(QByteArray("[]"))},
            {"server error", FakeAnswer::json(QByteArray("{}"), 503)},
    };
    load();
    for (const auto &[what, answer] : answers) {
        SCOPED_TRACE(what);
        goOffline();
        // The save of the previous turn cleared this reading, so it has to be filled again for the
        // body to carry it.
        bloc->add(SurveyChangeEvent{2, Value(qint64(8))});
        save();
        goOnline();
        server.route("POST", kSync, answer);
        EXPECT_EQ(replayNow().kept, 1);
        EXPECT_EQ(queued(EquipmentSurveyBloc::kSaveQueueBox).size(), 1);
        server.route("POST", kSync, FakeAnswer::json(QByteArray("{}")));
        EXPECT_EQ(replayNow().sent, 1);
        EXPECT_TRUE(queued(EquipmentSurveyBloc::kSaveQueueBox).isEmpty());
    }
}

TEST_F(EquipmentSurveyBlocTest, ARefusedSaveIsListedWithItsReasonAndHoldsNoOtherReading)
{
    // The stored name differs from the "Pompe" that the events carry. The label below shows "Pompe
    // P2", so the replay takes the name from this box.
    runSync(equipment->putAwaited(MapKey(qint64(7)), node(7, "Pompe P2")));
    load();
    goOffline();
    bloc->add(SurveyChangeEvent{2, Value(qint64(500))});
    save();
    // The first save cleared reading 2, so this second save holds only reading 1.
    bloc->add(SurveyChangeEvent{1, Value(qint64(77))});
    save();
    goOnline();
    server.route("POST", kSync, [](const RecordedRequest &r) {
        // Only the first save contains reading 2, so one is refused with 422 and the other
        // accepted, although both are for equipment 7.
        if (r.body.contains(R"("id":2)"))
            return FakeAnswer::json(QByteArray(R"({"message":"Valeur hors bornes"})"), 422);
        return FakeAnswer::json(QByteArray("{}"));
    });
    server.clearRequests();
    const offline::ReplaySummary s = replayNow();
    EXPECT_EQ(s.refused, 1);
    EXPECT_EQ(s.sent, 1);
    const QList<offline::WaitingWork> listed = replay->waiting();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].refused);
    EXPECT_EQ(listed[0].status, 422);
    EXPECT_EQ(listed[0].reason, QStringLiteral("Valeur hors bornes"));
    EXPECT_EQ(listed[0].work.label, QStringLiteral("Relevés de l'équipement « Pompe P2 »"));
    EXPECT_EQ(listed[0].title, QStringLiteral("Relevés des équipements"));

    // Not sent again by itself.
    replayNow();
    // Both requests date from the first run, one for each save. The refused entry stays in the
    // queue for the list but is not posted again.
    EXPECT_EQ(server.requestsTo(kSync).size(), 2);
    EXPECT_EQ(queued(EquipmentSurveyBloc::kSaveQueueBox).size(), 1);
}

TEST_F(EquipmentSurveyBlocTest, EntriesThatCanNeverBeSentAreListedWithWhyAndStopNothingElse)
{
    const QString shot = photoFile();
    const auto photo = [&shot](qint64 id, const char *payload) {
        ValueMap entry{{"id", id},
                       {"value", shot},
                       {"name", QStringLiteral("P")},
                       {"type", qint64(14)},
                       {"equipmentId", qint64(7)}};
        entry.insert("payload", Value(jsonObject(payload)));
        return entry;
    };
    // A readable drawing whose picture was never written to disk, so the missing file alone is the
    // cause of the refusal.
    ValueMap gone = photo(2, R"({"tracks":[{"x":1}]})");
    gone.insert("value", dir.filePath(QStringLiteral("missing.png")));
    // Entry 7-1 has a number as its track, where an object is needed to hold the picture's path.
    // Entry 7-3 has the type 99 and no payload.
    const std::pair<QString, ValueMap> files[] = {
            {"7-1", photo(1, R"({"tracks":[1]})")},
            {"7-2", gone},
            {"7-3",
             ValueMap{{"id", qint64(3)},
                      {"value", shot},
                      {"type", qint64(99)},
                      {"equipmentId", qint64(7)}}},
    };
    for (const auto &[key, entry] : files)
        runSync(box(EquipmentSurveyBloc::kAssetQueueBox).put(MapKey(key), Value(entry)));
    // A plain text in place of a map, which cannot be read as a save.
    runSync(box(EquipmentSurveyBloc::kSaveQueueBox).add(Value(QStringLiteral("not a save"))));
    // Reading 5 is in none of the broken entries, so nothing holds this save back.
    const ValueMap other
            = jsonObject(R"({"surveys":[{"id":5,"value":"1","type":1}],"equipmentId":7})");
    runSync(box(EquipmentSurveyBloc::kSaveQueueBox).add(Value(other)));
    routeUploads();

    const offline::ReplaySummary s = replayNow();
    // Three files and one save are refused; the one valid save is sent.
    EXPECT_EQ(s.refused, 4);
    EXPECT_EQ(s.sent, 1);
    // Entries 7-1 and 7-2 are given up before any request, so no picture reaches the server
    // without its drawing.
    EXPECT_TRUE(server.requestsTo(kSurveyPictureUpload).isEmpty());
    EXPECT_EQ(bodiesTo(kSync), QList<QByteArray>{"[" + toJson(Value(other)) + "]"});
    QStringList reasons;
    for (const offline::WaitingWork &w : replay->waiting()) {
        EXPECT_TRUE(w.refused);
        reasons.append(w.reason);
    }
    // The asset entries come first in the order of their keys, then the save. An unknown file type
    // and an unreadable save share the same reason.
    EXPECT_EQ(reasons,
              (QStringList{"Le dessin de la photo ne peut pas être lu",
                           "Le fichier n'est plus sur l'appareil",
                           "Ce relevé en attente ne peut pas être lu",
                           "Ce relevé en attente ne peut pas être lu"}));
    // Refused entries are not deleted, so they can still be listed.
    EXPECT_EQ(queued(EquipmentSurveyBloc::kAssetQueueBox).size(), 3);
}

} // namespace
