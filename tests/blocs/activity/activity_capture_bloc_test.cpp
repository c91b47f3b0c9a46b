// The capture holder against the fake server, online, refused and offline: the captures and
// readings load from the server or from the device, a changed reading goes out in its type's
// form or waits on the device inside a process, a history deletion made offline is reported, and
// every handler ends in a state the screen can leave.

#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/activity/activity_capture_values.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/asset_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/log_repository.h"
#include "services/offline/activity_capture_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/activity_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The readings and plan routes end in 2204, the registry id that capturePump() and heldReading()
// use by default. A test that loads an equipment with another registry id needs a route of its
// own.
const QString kUpdatePath = QStringLiteral("/api/v3/activity_capture_survey/update");
const QString kReadingsPath = QStringLiteral("/api/releves/get-all-values/2204/Releves");
const QString kPlanPath = QStringLiteral("/api/equipement/get-graphical-items/2204");

// Run 71 of activity 3. The same two numbers come back as box keys in stored(), as query items and
// as fields of the update body, so a change here has to be carried through the expectations.
ActivityInstance captureRun()
{
    ActivityInstance i;
    i.id = 71;
    i.activityId = 3;
    return i;
}

// An equipment has two ids that are easy to mix up. `id` (61) is its place in the activity and is
// sent as objectActiviteId or objectActiveId, while `registryId` (2204) stands in the readings and
// plan paths, in the keys of the waiting bodies and in each reading's equipmentId. The activity is
// 3, as in captureRun(), because the offline load drops equipments of another activity.
Equipment capturePump(qint64 id = 61, qint64 registryId = 2204)
{
    Equipment e;
    e.id = id;
    e.name = QStringLiteral("Pompe %1").arg(id);
    e.equipmentId = registryId;
    e.activiteId = 3;
    return e;
}

// A reading of registry equipment 2204, unanswered unless a value is given. `type` decides the
// form in which the value is sent, so the tests choose it on purpose.
Survey heldReading(qint64 id, qint64 type, Value value = Value())
{
    Survey s;
    s.id = id;
    s.name = QStringLiteral("Relevé %1").arg(id);
    s.type = type;
    s.value = std::move(value);
    s.equipmentId = 2204;
    return s;
}

// Runs the bloc with its repositories and boxes over the store and fake server of the base class.
// The tests prepare the boxes and the state, send events, then look at three places: the published
// state, the requests the server recorded and what the boxes hold afterwards.
class ActivityCaptureBlocTest : public StoreAndServerSetup
{
public:
    void SetUp() override
    {
        // The base class goes first because the boxes built below are given its store.
        StoreAndServerSetup::SetUp();
        captureBox = std::make_unique<ActivityCaptureBox>(*store);
        activityBox = std::make_unique<ActivityBox>(*store);
        instanceBox = std::make_unique<ActivityInstanceBox>(*store);
        bloc = std::make_unique<ActivityCaptureBloc>(
                ActivityCaptureDeps{captures, instances, assets, files, logs, *captureBox,
                                    *activityBox, *instanceBox, clock});
    }
    void TearDown() override
    {
        // Handlers may still be waiting for an answer when a test ends. They are drained first,
        // then the bloc is destroyed, and only then does the base class take down the store and
        // server they work with.
        runSync(bloc->idle());
        bloc.reset();
        StoreAndServerSetup::TearDown();
    }

    // Adds one event and waits until the bloc has nothing left to do, so the next line reads a
    // final state. Tests in which two events must overlap call bloc->add() directly instead.
    template<class Event>
    void run(Event event)
    {
        bloc->add(std::move(event));
        runSync(bloc->idle());
    }

    // Requests now fail without any answer, which the bloc reports differently from a refusal with
    // status 500. pointClientAt() with the server's base URL brings the client back online.
    void goOffline() { client.setBaseUrl(unreachableBaseUrl()); }

    // Run 71 in hand with pump 61 (registry 2204) and its readings.
    void inHand(QList<Survey> readings)
    {
        // The run is held by the bloc beside its state, so it has to be set separately. The state
        // itself is built from nothing: a second call in the same test also drops kept values,
        // process and observations.
        bloc->setActivityInstance(captureRun());
        ActivityCaptureState s;
        s.equipment = capturePump();
        ActivityCapture data;
        // Pump 62 is there so that tests can tell a mark set on one equipment from a mark set on
        // the other. It sits at index 1, pump 61 at index 0.
        data.equipments = TypedList<Equipment>({capturePump(), capturePump(62, 2205)});
        s.data = data;
        s.surveys = std::move(readings);
        s.status = StatusEnum::success;
        bloc->emitState(s);
    }

    // The device knows the run and its activity with `readings`.
    void stored(QList<Survey> readings, ValueMap values = {})
    {
        Activity a;
        a.id = 3;
        a.surveys = TypedList<Survey>(readings);
        // The activity goes under its id 3 and the run under its id 71. Tests read the same keys
        // back to see what a handler mirrored to the device.
        activityBox->put(MapKey(qint64(3)), a);
        ActivityInstance i = captureRun();
        // Without values the field stays unset instead of becoming an empty map, like a run in
        // which nothing was typed yet.
        if (!values.isEmpty())
            i.surveyValues = values;
        instanceBox->put(MapKey(qint64(71)), i);
    }

    // The update bodies waiting on the device, read straight from the cache box without going
    // through the queue's own code. Each key joins process and registry id, for example
    // "815-2204".
    ValueMap cachedBodies() const
    {
        return store->box(QString::fromLatin1(offline::kCacheBox), BoxKind::untyped())
                .get(MapKey(offline::kActivityCaptureCacheKey))
                .toMap();
    }

    // The body of the latest update request. With no request it is an empty map, so the
    // expectations on its fields fail normally instead of last() being called on an empty list.
    ValueMap lastUpdate() const
    {
        const QList<RecordedRequest> sent = server.requestsTo(kUpdatePath);
        return sent.isEmpty() ? ValueMap() : parseJson(sent.last().body).toMap();
    }

    // Time stands still so that generated numbers can be compared exactly. Both the idx of a sent
    // reading and the id of a value made offline are nowMs() * 1000, here 1772352000000 * 1000 =
    // 1772352000000000.
    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC)};
    // The repositories share the base class's client, so goOffline() cuts them all off at once.
    // They are declared before the bloc and are therefore destroyed after it.
    ActivityCaptureRepository captures{client};
    ActivityInstanceRepository instances{client, ActivityBox::instance()};
    AssetRepository assets{client};
    FichierRepository files{client};
    LogRepository logs{client};
    std::unique_ptr<ActivityCaptureBox> captureBox;
    std::unique_ptr<ActivityBox> activityBox;
    std::unique_ptr<ActivityInstanceBox> instanceBox;
    std::unique_ptr<ActivityCaptureBloc> bloc;
};

} // namespace

TEST_F(ActivityCaptureBlocTest, TheCaptureOfAllActivitiesComesFromTheDeviceFirst)
{
    const QString path = QStringLiteral("/api/activite_equipement/gets");
    server.route("GET", path, FakeAnswer::json(QByteArray(R"({"activiteEquipements": [
                     {"id": 61, "nom": "Pompe", "equipementId": 2204, "activiteId": 3}]})")));
    run(ActivityCaptureGetAllEvent{});
    ASSERT_TRUE(bloc->state().capture);
    EXPECT_EQ(bloc->state().capture->equipments.size(), 1);
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_TRUE(captureBox->get()) << "kept for offline use";

    // Stored now: no request.
    server.clearRequests();
    // The state is emptied so that the capture checked below can only have come from the box, not
    // from the load before.
    bloc->emitState(ActivityCaptureState{});
    run(ActivityCaptureGetAllEvent{});
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(bloc->state().capture);

    // With neither a stored capture nor a connection the load still ends in success, only without
    // a capture. A screen must therefore test `capture` and not rely on the status alone.
    captureBox->removeAll();
    bloc->emitState(ActivityCaptureState{});
    goOffline();
    run(ActivityCaptureGetAllEvent{});
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_FALSE(bloc->state().capture);

    // The server is reachable again but refuses. Unlike being offline, this is an error, and its
    // kind is `server`.
    pointClientAt(client, server.baseUrl());
    server.route("GET", path, FakeAnswer::json(QByteArray("{}"), 500));
    run(ActivityCaptureGetAllEvent{});
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(bloc->state().failure, CaptureFailure::server);
}

TEST_F(ActivityCaptureBlocTest, ARunsCaptureLoadsOnlineAndOfflineFromTheEquipmentsItListed)
{
    // The run must already be in its box, because the online load writes the listed equipments
    // onto that stored run.
    stored({});
    server.route("GET", QStringLiteral("/api/activite_equipement/get/3"),
                 FakeAnswer::json(QByteArray(R"({"activiteEquipements": [
                     {"id": 61, "nom": "Pompe", "equipementId": 2204, "activiteId": 3},
                     {"id": 62, "nom": "Vanne", "equipementId": 2205, "activiteId": 3}],
                     "conditions": []})")));
    run(ActivityCaptureGetEvent{captureRun()});
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    ASSERT_TRUE(bloc->state().data);
    EXPECT_EQ(bloc->state().data->equipments.size(), 2);
    EXPECT_EQ(server.lastRequest().queryItems,
              (QList<QPair<QString, QString>>{{"instanceId", "71"}}));
    // The run keeps registry ids (2204 and 2205), not the activity ids 61 and 62. The offline load
    // below matches the whole capture against these numbers.
    EXPECT_EQ(instanceBox->get(MapKey(qint64(71)))->equipmentIds.values(),
              (ValueList{qint64(2204), qint64(2205)}));

    // Offline: the equipments of the whole capture the run listed, of its own activity.
    Equipment otherActivity = capturePump(63, 2204);
    // Each equipment tests one half of the filter. 62 has a listed registry id and activity 3, so
    // it stays; 63 has the listed id 2204 but activity 4; 64 has activity 3 but the unlisted id
    // 2300. One remains.
    otherActivity.activiteId = 4;
    ActivityCapture all;
    all.equipments
            = TypedList<Equipment>({capturePump(62, 2205), otherActivity, capturePump(64, 2300)});
    captureBox->put(all);
    goOffline();
    run(ActivityCaptureGetEvent{captureRun()});
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    ASSERT_EQ(bloc->state().data->equipments.size(), 1);
    EXPECT_EQ(bloc->state().data->equipments.at(0).id, 62);

    // A run whose equipments were never stored.
    ActivityInstance unknown = captureRun();
    // Run 72 has no entry in the box. That gives an empty list and success, not an error and not
    // the equipments of run 71.
    unknown.id = 72;
    run(ActivityCaptureGetEvent{unknown});
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_TRUE(bloc->state().data->equipments.isEmpty());

    // The whole capture is still on the device at this point, yet a refusal by the server ends in
    // an error. The device only stands in when there is no connection.
    pointClientAt(client, server.baseUrl());
    server.route("GET", QStringLiteral("/api/activite_equipement/get/3"),
                 FakeAnswer::json(QByteArray("{}"), 500));
    run(ActivityCaptureGetEvent{captureRun()});
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
}

TEST_F(ActivityCaptureBlocTest, ReadingsLoadSortedWithKeptValuesAndCompleteThePreviousEquipment)
{
    stored({});
    // By idx the order would be 6, 5, 7. Reading 6 names 7 as its follow-up, and its choice NOK is
    // the one marked "nc", so answering NOK shows 7 directly after 6, ahead of 5.
    server.route("GET", kReadingsPath, FakeAnswer::json(QByteArray(R"([
        {"object_propriete_id": 5, "name": "Pression", "type": 1, "idx": 2},
        {"object_propriete_id": 6, "name": "Etat", "type": 3, "idx": 1,
         "choices": [{"choix": 1, "choi": "OK"}, {"choix": 2, "choi": "NOK", "nc": true}],
         "optionReleves": [7]},
        {"object_propriete_id": 7, "name": "Cause", "type": 2, "idx": 3}])")));
    server.route("GET", kPlanPath, FakeAnswer::json(QByteArray(R"({"enabled": true})")));
    inHand({});
    ActivityCaptureState s = bloc->state();
    // Kept values are grouped by process, then by reading. The event below names process 815, so
    // reading 6 gets its NOK back even though the server sent no value for it.
    s.surveyValues.insert(815, ValueMap{{MapKey(qint64(6)), "NOK"}});
    // Pump 62 is the equipment on screen when pump 61 is asked for, which makes it the "previous"
    // one that the event's last argument marks as completed and validated.
    s.equipment = capturePump(62, 2205);
    bloc->emitState(s);

    run(ActivityCaptureSurveysGetEvent{capturePump(), 815, true});
    const ActivityCaptureState &now = bloc->state();
    EXPECT_EQ(now.status, StatusEnum::success);
    ASSERT_EQ(now.surveys.size(), 3);
    EXPECT_EQ(now.surveys[0].id, 6) << "sorted by idx";
    EXPECT_EQ(now.surveys[1].id, 7) << "the kept non-conform choice calls its follow-up";
    EXPECT_FALSE(now.surveys[1].hidden);
    // The path carries the registry id, the query the activity id: 2204 in one and 61 in the other
    // for the same pump.
    EXPECT_EQ(server.requestsTo(kReadingsPath).first().queryItems,
              (QList<QPair<QString, QString>>{{"objectActiviteId", "61"},
                                              {"activiteInstanceId", "71"}}));
    EXPECT_TRUE(now.graphical && now.graphical->enabled);
    EXPECT_EQ(now.data->equipments.at(1).completed, true) << "the equipment shown before";
    EXPECT_EQ(now.data->equipments.at(1).validated, true);
    EXPECT_EQ(activityBox->get(MapKey(qint64(3)))->surveys.size(), 3) << "mirrored";

    // Without `previousCompleted` nothing is marked.
    bloc->emitState(s);
    run(ActivityCaptureSurveysGetEvent{capturePump(), std::nullopt, std::nullopt});
    EXPECT_EQ(bloc->state().data->equipments.at(1).completed, false);
    EXPECT_TRUE(bloc->state().surveys[2].hidden) << "no process, no kept value";
}

TEST_F(ActivityCaptureBlocTest, OfflineReadingsComeFromTheDeviceWithTheirValuesAndOfflinePhotos)
{
    // This reading belongs to registry equipment 2300. It is stored in the same activity and must
    // be left out when pump 2204 is opened, hence two readings below and not three.
    Survey other = heldReading(9, 2);
    other.equipmentId = 2300;
    stored({heldReading(6, 2), heldReading(5, 14), other},
           ValueMap{{MapKey(qint64(6)), "typed offline"}});
    // Photos taken offline lie apart from the stored readings, nested by activity (3), then
    // registry id (2204), then a list of readings. The load has to merge them, since the stored
    // reading 5 has no value of its own.
    Survey photo = heldReading(5, 14, qint64(4321));
    photo.imageConfig = ValueMap{{"value", qint64(4321)}};
    store->box(QString::fromLatin1(offline::kCacheBox), BoxKind::untyped())
            .put(MapKey(offline::kReadingImagesCacheKey),
                 ValueMap{{MapKey(qint64(3)),
                           ValueMap{{MapKey(qint64(2204)), ValueList{Value::fromRecord(photo)}}}}});
    inHand({});
    goOffline();
    run(ActivityCaptureSurveysGetEvent{capturePump(), std::nullopt, std::nullopt});
    const ActivityCaptureState &now = bloc->state();
    EXPECT_EQ(now.status, StatusEnum::success);
    ASSERT_EQ(now.surveys.size(), 2);
    EXPECT_EQ(now.surveys[0].value, Value("typed offline"));
    EXPECT_EQ(now.surveys[1].value, Value(qint64(4321))) << "the photo kept on the device";
    // Offline there is a plan object, but a disabled one, so code reading `graphical` after this
    // load finds a value.
    EXPECT_FALSE(now.graphical->enabled);
}

TEST_F(ActivityCaptureBlocTest, FailuresToLoadReadingsEndInAnErrorWithTheNewEquipmentShown)
{
    // The reading of pump 61 is put in first to show that a failed load of pump 62 does not leave
    // it displayed under the wrong equipment.
    inHand({heldReading(5, 1, "3")});
    server.route("GET", kReadingsPath, FakeAnswer::json(QByteArray("[]"), 500));
    // Pump 62 is given registry id 2204 so that its request reaches the refusing route.
    run(ActivityCaptureSurveysGetEvent{capturePump(62, 2204), std::nullopt, std::nullopt});
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(bloc->state().equipment->id, 62);
    EXPECT_TRUE(bloc->state().surveys.isEmpty());

    // An equipment without its registry id, or no run in hand: told, not left loading.
    Equipment bare = capturePump();
    bare.equipmentId.reset();
    run(ActivityCaptureSurveysGetEvent{bare, std::nullopt, std::nullopt});
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(bloc->state().failure, CaptureFailure::unexpected);
    bloc->setActivityInstance(std::nullopt);
    run(ActivityCaptureSurveysGetEvent{capturePump(), std::nullopt, std::nullopt});
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    // One request in total, from the first load. The load without a registry id and the one
    // without a run stopped before asking the server.
    EXPECT_TRUE(server.requestsTo(kReadingsPath).size() == 1);
}

TEST_F(ActivityCaptureBlocTest, AChangedReadingGoesOutAloneInItsTypesFormAndTakesTheAnswer)
{
    Survey text = heldReading(5, 2);
    // The observation has no files, so `files` is unset here. It is still sent as an empty list,
    // as checked below.
    text.observation = Observation{qint64(40), QStringLiteral("fuite"), std::nullopt};
    inHand({text, heldReading(6, 1, "3")});
    // The answer speaks of reading 6 as well, which was not sent, and gives reading 5 a new
    // observation id, 41 in place of 40. The handler has to take the second and pass over the
    // first.
    server.route("PUT", kUpdatePath, FakeAnswer::json(QByteArray(R"({"content": {
        "surveys": [{"id": 5, "observation": {"id": 41}}],
        "objectActiviteValues": [
            {"object_propriete_id": 5, "histories": [{"id": 1, "ov_id": 31, "valeur": "abc"}],
             "objectValueId": 31, "name": "Relevé 5", "value": "abc", "equipement_id": 2204,
             "isReleveConform": false},
            {"object_propriete_id": 6, "objectValueId": 32, "name": "Relevé 6", "value": "3",
             "isReleveConform": false}],
        "completed": true}})")));
    // Reading 5 gets "abc" in process 815 at step 40.
    run(ActivityCaptureSurveyChangeEvent{5, "abc", 815, 40});

    const ValueMap body = lastUpdate();
    EXPECT_EQ(body.value("activityInstanceId"), Value(qint64(71)));
    EXPECT_EQ(body.value("activityId"), Value(qint64(3)));
    EXPECT_EQ(body.value("equipmentId"), Value(qint64(2204)));
    EXPECT_EQ(body.value("objectActiveId"), Value(qint64(61)));
    EXPECT_EQ(body.value("processId"), Value(qint64(815)));
    EXPECT_EQ(body.value("stepId"), Value(qint64(40)));
    const ValueList sent = body.value("surveys").toList();
    ASSERT_EQ(sent.size(), 1) << "the changed reading alone";
    // A text reading is sent as JSON text inside the body, so abc arrives with its own quotation
    // marks. The state keeps the plain abc.
    EXPECT_EQ(sent[0]["value"], Value("\"abc\""));
    EXPECT_EQ(sent[0]["idx"], Value(clock.nowMs() * 1000));
    EXPECT_EQ(sent[0]["name"], Value("Relevé 5"));
    EXPECT_EQ(sent[0]["observation"]["description"], Value("fuite"));
    EXPECT_EQ(sent[0]["observation"]["files"], Value(ValueList{}));

    const ActivityCaptureState &now = bloc->state();
    EXPECT_EQ(now.status, StatusEnum::updated);
    EXPECT_EQ(now.surveys[0].value, Value("abc"));
    EXPECT_EQ(now.surveys[0].observation->id, 41);
    EXPECT_EQ(now.surveys[0].histories->size(), 1);
    EXPECT_EQ(now.processId, 815);
    EXPECT_EQ(now.surveyValues.value(815), Value(ValueMap{{MapKey(qint64(5)), "abc"}}));
    ASSERT_EQ(now.objectActivityValues.size(), 1) << "only the reading sent";
    // The id is the answer's objectValueId (31), not the reading's id (5).
    EXPECT_EQ(now.objectActivityValues.first().value("id"), Value(qint64(31)));
    // The completed flag is held twice, on the equipment in hand and on its entry in the capture
    // list, and both have to follow the answer.
    EXPECT_EQ(now.equipment->completed, true);
    EXPECT_EQ(now.data->equipments.at(0).completed, true);

    // A reading not in the capture is ignored.
    server.clearRequests();
    run(ActivityCaptureSurveyChangeEvent{99, "x", 815, std::nullopt});
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ActivityCaptureBlocTest, OfflineInAProcessTheChangeWaitsOnTheDeviceAndElsewhereItIsAnError)
{
    Survey high = heldReading(6, 1);
    // The upper bound is 20 and the value typed below is 25, so the change is out of bounds.
    high.borneSuperieure = 20;
    stored({heldReading(5, 2), high});
    inHand({heldReading(5, 2, "avant"), high});
    goOffline();
    run(ActivityCaptureSurveyChangeEvent{6, "25", 815, 40});
    const ActivityCaptureState &now = bloc->state();
    EXPECT_EQ(now.status, StatusEnum::updated);
    // The key is process 815 and registry id 2204. Unlike the online update, which sends the
    // changed reading alone, the waiting body holds both readings, because a later change
    // overwrites it whole.
    const ValueMap cached = cachedBodies().value(MapKey(QStringLiteral("815-2204"))).toMap();
    ASSERT_FALSE(cached.isEmpty());
    EXPECT_EQ(cached.value("processId"), Value(qint64(815)));
    EXPECT_EQ(cached.value("stepId"), Value(qint64(40)));
    EXPECT_EQ(cached.value("surveys").toList().size(), 2) << "every reading of the equipment";
    ASSERT_EQ(now.objectActivityValues.size(), 1);
    // There is no server id offline, so the value gets one made from the clock.
    EXPECT_EQ(now.objectActivityValues.first().value("id"), Value(clock.nowMs() * 1000));
    EXPECT_EQ(instanceBox->get(MapKey(qint64(71)))->surveyValues->value(MapKey(qint64(6))),
              Value("25"));
    // Index 1 is reading 6, since the mirrored readings keep the order in which stored() wrote
    // them.
    const QList<Survey> mirrored = activityBox->get(MapKey(qint64(3)))->surveys.toList();
    EXPECT_EQ(mirrored[1].previousValue, Value("25")) << "out of bounds, kept as previous";

    // A later change of the same process and equipment replaces the body.
    run(ActivityCaptureSurveyChangeEvent{5, "après", 815, 40});
    EXPECT_EQ(cachedBodies().size(), 1);

    // The stand-alone screen has no process: nothing is kept and the user is told.
    run(ActivityCaptureSurveyChangeEvent{5, "seul", std::nullopt, std::nullopt});
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(bloc->state().failure, CaptureFailure::offline);
    EXPECT_EQ(cachedBodies().size(), 1);
    EXPECT_EQ(bloc->state().surveyValues.value(5), Value("seul")) << "kept for the screen";
}

TEST_F(ActivityCaptureBlocTest, TheWholeEquipmentIsSentAgainOnlyAfterAFileChangedIt)
{
    inHand({heldReading(5, 2, "a"), heldReading(6, 10, "370")});
    server.route("PUT", kUpdatePath, FakeAnswer::json(QByteArray(R"({"content": {
        "surveys": [{"id": 5}, {"id": 6}],
        "objectActiviteValues": [{"object_propriete_id": 6, "objectValueId": 32,
            "name": "Relevé 6", "value": "370", "isReleveConform": false}]}})")));
    // inHand() leaves the status at success, and the handler sends only when it is `changed`.
    run(ActivityCaptureSurveyUpdateEvent{815});
    EXPECT_TRUE(server.requestsTo(kUpdatePath).isEmpty()) << "status not changed";

    ActivityCaptureState changed = bloc->state();
    changed.status = StatusEnum::changed;
    bloc->emitState(changed);
    run(ActivityCaptureSurveyUpdateEvent{815});
    const ValueMap body = lastUpdate();
    EXPECT_EQ(body.value("surveys").toList().size(), 2);
    // The event carries process 815, but a whole-equipment body leaves it out. Only the change of
    // a single reading sends processId.
    EXPECT_FALSE(body.contains(MapKey("processId")));
    EXPECT_EQ(bloc->state().status, StatusEnum::updated);
    // Both readings were sent, yet the count is 1 because the answer lists a value for reading 6
    // only.
    EXPECT_EQ(bloc->state().objectActivityValues.size(), 1) << "every reading was sent";

    bloc->emitState(changed);
    goOffline();
    // Here a missing process does not stop the body from being kept: the key simply starts with
    // "null". This differs from the change of a single reading, which ends in an error when it is
    // offline without a process.
    run(ActivityCaptureSurveyUpdateEvent{std::nullopt});
    EXPECT_EQ(bloc->state().status, StatusEnum::updated);
    EXPECT_TRUE(bloc->state().objectActivityValues.isEmpty());
    EXPECT_TRUE(cachedBodies().contains(MapKey(QStringLiteral("null-2204"))));

    pointClientAt(client, server.baseUrl());
    server.route("PUT", kUpdatePath, FakeAnswer::json(QByteArray("{}"), 500));
    bloc->emitState(changed);
    run(ActivityCaptureSurveyUpdateEvent{815});
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
}

TEST_F(ActivityCaptureBlocTest, ObservationsLoadOnceAndTheirTextTravelsWithTheNextUpdate)
{
    Survey noted = heldReading(6, 2);
    noted.observation = Observation{qint64(40), QStringLiteral("vue"), std::nullopt};
    inHand({heldReading(5, 2), noted});
    // The path names run 71, then reading 5.
    const QString path = QStringLiteral("/api/v3/activity_capture_survey/observation/71/5");
    server.route("GET", path,
                 FakeAnswer::json(QByteArray(R"({"id": 44, "description": "fuite"})")));
    run(ActivityCaptureSurveyGetObservationEvent{5});
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().surveys[0].observation->id, 44);
    run(ActivityCaptureSurveyGetObservationEvent{6});
    EXPECT_EQ(server.requests().size(), 1) << "one already there is not asked again";

    // Only the description changes. The observation keeps id 40, so the server can still recognise
    // it when the reading is next sent.
    run(ActivityCaptureSurveyChangeObservationEvent{6, QStringLiteral("fuite au joint")});
    EXPECT_EQ(bloc->state().surveys[1].observation->description, QStringLiteral("fuite au joint"));
    EXPECT_EQ(bloc->state().surveys[1].observation->id, 40);
    EXPECT_EQ(server.requests().size(), 1) << "nothing sent";

    // A fresh state without the loaded observation is needed, otherwise the handler would not ask
    // the server again and the refusal would go unseen.
    inHand({heldReading(5, 2)});
    server.route("GET", path, FakeAnswer::json(QByteArray("{}"), 500));
    run(ActivityCaptureSurveyGetObservationEvent{5});
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
}

TEST_F(ActivityCaptureBlocTest, AHistoryDeletionReloadsAndLogsOnlineAndIsReportedOffline)
{
    stored({});
    // A prefix route, because the target ends in the value id and a query that change with the
    // entry deleted.
    server.routePrefix("DELETE", QStringLiteral("/api/equipment/releves/history/delete/"),
                       [](const RecordedRequest &) { return FakeAnswer::json(QByteArray("{}")); });
    server.route("POST", QStringLiteral("/api/logging/create"), FakeAnswer::json(QByteArray("{}")));
    server.route("GET", kReadingsPath, FakeAnswer::json(QByteArray("[]")));
    server.route("GET", kPlanPath, FakeAnswer::json(QByteArray("{}")));
    inHand({heldReading(5, 1, "3")});
    SurveyHistory entry;
    entry.id = 1;
    entry.ovId = 31;
    // The entry's own id is 1 and its value id 31. The deletion uses the value id, as the target
    // checked below shows.
    entry.activiteInstanceId = 71;
    entry.value = QStringLiteral("3,5");
    entry.rawValue = QStringLiteral("3.5");
    QObject view;
    QStringList formLog;
    ActivityCaptureSurveyDeleteHistoryEvent e{&view,
                                              QStringLiteral("Pression"),
                                              1,
                                              entry,
                                              71,
                                              capturePump(),
                                              815,
                                              [&formLog](const QStringList &l) {
                                                  formLog += l;
                                              }};

    run(e);
    // The four are the deletion, the readings, the plan and the log entry. The test waits on the
    // server's side too, since run() only waits for the bloc.
    ASSERT_TRUE(server.waitForRequests(4));
    EXPECT_EQ(server.requests().first().rawTarget,
              QByteArray("/api/equipment/releves/history/delete/31?activite-instance-id=71"));
    EXPECT_EQ(server.requestsTo(kReadingsPath).size(), 1) << "the readings reload";
    // The line is built from equipment, reading and value, and shows the value as displayed (3,5),
    // not the raw 3.5. The same line goes to the form's log and to the server.
    EXPECT_EQ(formLog, QStringList{QStringLiteral("Pompe 61/Pression/SUPPRESSION : 3,5")});
    const Value logged = parseJson(
            server.requestsTo(QStringLiteral("/api/logging/create")).first().body)["content"];
    EXPECT_EQ(logged["actionPath"], Value("Pompe 61/Pression/SUPPRESSION : 3,5"));
    EXPECT_EQ(logged["objectId"], Value(qint64(815)));
    EXPECT_EQ(bloc->state().status, StatusEnum::success);

    // The view gone: the readings reload, nothing is logged.
    server.clearRequests();
    formLog.clear();
    e.context = nullptr;
    run(e);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/api/logging/create")).isEmpty());
    EXPECT_TRUE(formLog.isEmpty());

    // Without a value id nothing is sent.
    server.clearRequests();
    e.history.ovId.reset();
    run(e);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(bloc->state().status, StatusEnum::error);

    // Offline the entry is not deleted: the user hears of it, not of a success.
    e.history.ovId = 31;
    goOffline();
    run(e);
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(bloc->state().failure, CaptureFailure::offline);
}

TEST_F(ActivityCaptureBlocTest, EveryHandlerEndsInAStateTheScreenCanLeaveWithoutARunInHand)
{
    // Nothing loaded yet: what needs the run is an error, never a loading left behind.
    ActivityCaptureState s;
    // The equipment and its reading are there, but setActivityInstance() was never called, so each
    // handler below fails for want of a run.
    s.equipment = capturePump();
    s.surveys = {heldReading(5, 2)};
    s.status = StatusEnum::changed;
    bloc->emitState(s);
    run(ActivityCaptureSurveyChangeEvent{5, "x", 815, std::nullopt});
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    // The state is put back because the failed change left it at error, and the update handler
    // does nothing unless the status is `changed`.
    bloc->emitState(s);
    run(ActivityCaptureSurveyUpdateEvent{815});
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    run(ActivityCaptureSurveyGetObservationEvent{5});
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    // The status is already error here, so it could not show that another failure happened. The
    // counter can: it goes up by one each time.
    const int failures = bloc->state().failures;
    run(ActivityCaptureCalculateEvent{});
    EXPECT_EQ(bloc->state().failures, failures + 1) << "each failure is heard";
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ActivityCaptureBlocTest, ProgressMarksAndResetsChangeOnlyWhatTheySay)
{
    server.route("POST", QStringLiteral("/api/activite_instance/get_progression_ratio"),
                 FakeAnswer::json(QByteArray("0.426")));
    inHand({heldReading(5, 2, "a")});
    // The run named in the event (90) is used in place of the run in hand (71). The ratio 0.426 is
    // 42.6 percent and is rounded to 43.
    run(ActivityCaptureCalculateEvent{90});
    EXPECT_EQ(bloc->state().progress, 43);
    EXPECT_EQ(parseJson(server.lastRequest().body),
              Value(ValueMap{{"activiteInstanceId", qint64(90)}}));
    EXPECT_EQ(bloc->state().status, StatusEnum::success) << "no status of its own";

    // Comparing the count of publications shows that no state was published at all, which
    // comparing two equal states could not.
    const quint64 before = bloc->publications();
    run(ActivityCaptureSurveyValidatedEvent{capturePump(99, 1), true});
    EXPECT_EQ(bloc->publications(), before) << "an equipment not in the capture";
    run(ActivityCaptureSurveyValidatedEvent{capturePump(62, 2205), true});
    EXPECT_EQ(bloc->state().data->equipments.at(1).validated, true);
    // With no argument the mark goes to the equipment in hand, pump 61 at index 0.
    run(ActivityCaptureSurveyCompletedEvent{});
    EXPECT_EQ(bloc->state().data->equipments.at(0).completed, true);

    // Saved so that both kinds of reset start from the same state, with a kept value and a
    // process.
    ActivityCaptureState kept = bloc->state();
    kept.surveyValues.insert(815, ValueMap{{MapKey(qint64(5)), "a"}});
    kept.processId = 815;
    bloc->emitState(kept);
    // This reset forgets the values kept by process but leaves the readings on the screen.
    run(ActivityCaptureSurveysResetEvent{});
    EXPECT_TRUE(bloc->state().surveyValues.isEmpty());
    EXPECT_EQ(bloc->state().surveys.size(), 1);

    // At sign-out nothing of the user's capture stays, not even the kept values.
    bloc->emitState(kept);
    run(ActivityCaptureUserResetEvent{});
    EXPECT_TRUE(bloc->state().surveyValues.isEmpty());
    EXPECT_FALSE(bloc->state().processId);
    EXPECT_FALSE(bloc->state().equipment);
    EXPECT_FALSE(bloc->activityInstance());
}

TEST_F(ActivityCaptureBlocTest, AnAnswerThatArrivesAfterASignOutPublishesNothing)
{
    inHand({heldReading(5, 2)});
    server.route("PUT", kUpdatePath, [](const RecordedRequest &) {
        return FakeAnswer::json(QByteArray(R"({"content": {"surveys": []}})"));
    });
    // Both events are added without waiting, so the reset comes while the change may still be
    // travelling. With run() the answer would be in before the sign-out and the test would show
    // nothing.
    bloc->add(ActivityCaptureSurveyChangeEvent{5, "x", 815, std::nullopt});
    bloc->add(ActivityCaptureUserResetEvent{});
    runSync(bloc->idle());
    // The whole state is compared with an empty one, so any field a late answer wrote back would
    // make this fail.
    EXPECT_EQ(bloc->state(), ActivityCaptureState{});
}

TEST_F(ActivityCaptureBlocTest, AChangeAnsweredLateKeepsTheChangesMadeWhileItTravelled)
{
    inHand({heldReading(5, 2), heldReading(6, 2)});
    // The answers contain no readings, so the values checked at the end can only come from the
    // events themselves.
    server.route("PUT", kUpdatePath, [](const RecordedRequest &request) {
        FakeAnswer answer = FakeAnswer::json(QByteArray(R"({"content": {"surveys": []}})"));
        // The first change is answered after the second.
        if (request.body.contains("\"id\":5"))
            answer.delayMs = 300;
        return answer;
    });
    bloc->add(ActivityCaptureSurveyChangeEvent{5, "premier", 815, std::nullopt});
    bloc->add(ActivityCaptureSurveyChangeEvent{6, "second", 815, std::nullopt});
    runSync(bloc->idle());
    const ActivityCaptureState &now = bloc->state();
    EXPECT_EQ(now.status, StatusEnum::updated);
    // The late answer has to be merged into the state as it is on arrival. A handler that
    // published the state it had when it sent the request would lose "second" in the readings or
    // in the values kept for process 815.
    EXPECT_EQ(now.surveys[0].value, Value("premier"));
    EXPECT_EQ(now.surveys[1].value, Value("second"));
    EXPECT_EQ(now.surveyValues.value(815),
              Value(ValueMap{{MapKey(qint64(5)), "premier"}, {MapKey(qint64(6)), "second"}}));
}
