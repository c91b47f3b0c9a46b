// Activity instances made on the device for processes created offline: their ids stay apart from
// the server's, their numbers follow the stored ones, and the replay of the process still brings
// the work queued on them to the instance the server made.

#include "services/activity/activity_service.h"

#include "blocs/mercure/mercure_bloc.h"
#include "core/async.h"
#include "core/json.h"
#include "services/activity/activity_helpers.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_replay_service.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"
#include "support/process_queue_server.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The first id an instance made on the device takes.
constexpr qint64 kLocal = ActivityService::kFirstLocalInstanceId;

// The track id is set to the instance's own id, so groupData lists it under that id. Tests that
// need the link left after a replay, or none, overwrite trackId afterwards.
ActivityInstance storedInstance(qint64 id, std::optional<QString> number)
{
    ActivityInstance i;
    i.id = id;
    i.activityId = 4;
    i.number = std::move(number);
    i.trackId = id;
    return i;
}

Activity activityWithReadings()
{
    Activity a;
    a.id = 4;
    a.name = QStringLiteral("Tournée vannes");
    Survey pressure;
    pressure.id = 12;
    pressure.name = QStringLiteral("Pression");
    a.surveys = TypedList<Survey>({pressure});
    a.equipmentIds = TypedList<Value>::fromValues(ValueList{Value(70), Value(71)});
    return a;
}

// Gives the tests one activity box and one instance box over the same store. Making an instance
// writes to the creation queue but not to the instance box, so a test that goes on from the result
// has to put it there itself.
class ActivityServiceTest : public BoxStoreSetup
{
public:
    // Over the store the set-up opens.
    ActivityBox &activities()
    {
        if (!m_activities)
            m_activities.emplace(*store);
        return *m_activities;
    }
    ActivityInstanceBox &instances()
    {
        if (!m_instances)
            m_instances.emplace(*store);
        return *m_instances;
    }

    // Metric 55, process 5000 and step 41 are fixed here because the replay test builds its queued
    // process around the same three numbers; change them in both places.
    std::optional<ActivityInstance> makeForProcess(qint64 activityId)
    {
        return ActivityService::createActivityInstance(activities(), instances(), activityId, 55,
                                                       5000, 41);
    }
    QList<MapKey> creationKeys() const
    {
        QList<MapKey> out;
        for (const auto &[key, value] :
             offline::OfflineQueue(offline::kActivityInstanceCreationBox).entries())
            out.append(key);
        return out;
    }

private:
    std::optional<ActivityBox> m_activities;
    std::optional<ActivityInstanceBox> m_instances;
};

} // namespace

// The function works on a plain list, so no store is needed. The expected ids start at kLocal and
// go up by 100 from the greatest id at or above it; server ids below it have no influence. The
// expected numbers are 100 more than the number of the highest id whose number is whole, or 1 when
// there is none.
TEST(ActivityServiceIds, TheNextLocalIdentityFollowsTheStoredInstances)
{
    const auto i = storedInstance;
    struct Case
    {
        const char *what;
        QList<ActivityInstance> stored;
        qint64 id;
        const char *number;
    };
    // In the second case ids 7 and 3 carry 12 and 40: the higher id decides, giving 12 + 100 = 112
    // and not 140. In the last one id 9 has no whole number, so id 7 decides and the result is
    // again 112.
    const QList<Case> cases = {
            {"nothing stored", {}, kLocal, "1"},
            {"one server instance", {i(7, "12"), i(3, "40")}, kLocal, "112"},
            {"after one made here", {i(7, "12"), i(kLocal, "112")}, kLocal + 100, "212"},
            {"only made here", {i(kLocal, "1")}, kLocal + 100, "101"},
            // A newer server instance with a smaller number: no number is given twice.
            {"newer server instance", {i(kLocal, "112"), i(9, "3")}, kLocal + 100, "212"},
            // The server's greatest 32-bit id is still its own.
            {"greatest server id", {i(kLocal - 1, "12")}, kLocal, "112"},
            // Numbers that are not whole take no part.
            {"no whole number", {i(7, "A-12"), i(8, std::nullopt)}, kLocal, "1"},
            {"newest not whole", {i(7, "12"), i(9, "B")}, kLocal, "112"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ActivityService::LocalIdentity next = ActivityService::nextLocalIdentity(c.stored);
        EXPECT_EQ(next.id, c.id);
        EXPECT_EQ(next.number, QString::fromLatin1(c.number));
    }
}

TEST_F(ActivityServiceTest, AnInstanceMadeOfflineCarriesItsActivityAndIsQueuedUnderItsId)
{
    activities().put(MapKey(qint64(4)), activityWithReadings());
    instances().put(MapKey(qint64(7)), storedInstance(7, QStringLiteral("12")));

    const std::optional<ActivityInstance> made = makeForProcess(4);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->id, kLocal);
    EXPECT_EQ(made->number, QStringLiteral("112"));
    EXPECT_EQ(made->surveys, activityWithReadings().surveys);
    EXPECT_EQ(made->equipmentIds.values(), (ValueList{Value(70), Value(71)}));
    EXPECT_EQ(made->processId, 5000);
    EXPECT_EQ(made->stepId, 41);
    EXPECT_EQ(made->metricId, 55);
    // No track id yet: it is the link from a server instance back to the device's id, which the
    // replay writes.
    EXPECT_FALSE(made->trackId);
    EXPECT_FALSE(instances().get(MapKey(kLocal))) << "its caller stores it";
    EXPECT_EQ(ActivityService::getActivityInstanceCreations(), QList<ValueMap>{made->toJson()});

    // The next one counts on from it once stored; the creations come in key order.
    instances().put(MapKey(made->id), *made);
    // Without the put above, the box would still hold only instance 7 and this call would come to
    // kLocal and 112 again.
    const std::optional<ActivityInstance> next = makeForProcess(4);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, kLocal + 100);
    EXPECT_EQ(next->number, QStringLiteral("212"));
    EXPECT_EQ(creationKeys(), (QList<MapKey>{MapKey(kLocal), MapKey(kLocal + 100)}));
}

TEST_F(ActivityServiceTest, AnUnknownActivityMakesNothingAndAPushedOneHasNoEquipment)
{
    EXPECT_FALSE(makeForProcess(4));
    EXPECT_TRUE(creationKeys().isEmpty());

    // Stored by the hub: the readings of its equipment, not their ids.
    getActivityInstances(activities(),
                         jv(R"({"instances": [{"id": 31, "activite_id": 4}], "activites": {"4":
                              {"id": 4, "equipements": [{"id": 70}, {"id": 71,
                               "properties": [{"object_propriete_id": 12, "name": "Pression"}]}]}}})"),
                         ReadContext::forServer(QUrl(QStringLiteral("http://tarvik.test"))));
    // The hub payload left activity 4 in the box with an empty equipment list, although equipment
    // 70 and 71 were in it. The one reading comes from the properties of equipment 71, since 70
    // has none.
    const std::optional<ActivityInstance> made = makeForProcess(4);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->equipmentIds.values().isEmpty());
    ASSERT_EQ(made->surveys.size(), 1);
    EXPECT_EQ(made->surveys.at(0).name, QStringLiteral("Pression"));
}

TEST_F(ActivityServiceTest, HubPayloadsGiveInstancesInOrderWithTheirActivitysEquipment)
{
    const ReadContext context = ReadContext::forServer(QUrl(QStringLiteral("http://tarvik.test")));
    // No instances key, an empty list, and a map where a list is expected: all three are read as
    // no instances rather than as a failure, and store no activity.
    for (const char *nothing : {R"({})", R"({"instances": []})", R"({"instances": {"id": 1}})"}) {
        SCOPED_TRACE(nothing);
        EXPECT_TRUE(getActivityInstances(activities(), jv(nothing), context).isEmpty());
        EXPECT_TRUE(activities().getAll().isEmpty());
    }
    const QList<ActivityInstance> read = getActivityInstances(
            activities(),
            jv(R"({"instances": [{"id": 32, "activite_id": 5}, {"id": 31, "activite_id": 4}],
                   "activites": {"4": {"id": 4, "equipements": [{"id": 70},
                                 {"id": 71, "properties": []}]}, "5": "not a map"}})"),
            context);
    // The payload's order is kept, 32 before 31, not the order of ids. Activity 5 is a text
    // instead of a map: its instance is still returned, without equipment, and the activity is not
    // stored.
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].id, 32);
    EXPECT_TRUE(read[0].equipmentIds.values().isEmpty());
    EXPECT_EQ(read[1].equipmentIds.values(), (ValueList{Value(70), Value(71)}));
    EXPECT_EQ(activities().getAll().keys(), QList<MapKey>{MapKey(qint64(4))});
}

// Instance 4242 stands as it does after a replay: its own id is the server's and its track id the
// device's. The map is keyed by track id, so it is found under kLocal. QMap keys come sorted,
// which puts -1 first.
TEST_F(ActivityServiceTest, InstancesByTrackIdPutThoseWithoutOneUnderMinusOne)
{
    ActivityInstance untracked = storedInstance(3, QStringLiteral("1"));
    untracked.trackId.reset();
    ActivityInstance moved = storedInstance(4242, QStringLiteral("112"));
    moved.trackId = kLocal;
    instances().put(MapKey(qint64(3)), untracked);
    instances().put(MapKey(qint64(4242)), moved);
    const QMap<qint64, ActivityInstance> byTrack = ActivityService::groupData(instances());
    EXPECT_EQ(byTrack.keys(), (QList<qint64>{-1, kLocal}));
    EXPECT_EQ(byTrack.value(kLocal).id, 4242);
    EXPECT_EQ(byTrack.value(-1).id, 3);
}

// Before, the instance made here took "greatest stored id + 100", an id the server gives too:
// the server's instance 107, pushed while the process waited, took its place in the box.
TEST_F(ActivityServiceTest,
       AServerInstanceWithTheIdTheOldRuleGaveLeavesTheOfflineOneAndTheReplayMapsIt)
{
    activities().put(MapKey(qint64(4)), activityWithReadings());
    instances().put(MapKey(qint64(7)), storedInstance(7, QStringLiteral("12")));
    const std::optional<ActivityInstance> made = makeForProcess(4);
    ASSERT_TRUE(made);
    instances().put(MapKey(made->id), *made);
    // The waiting process names the instance in rawData under metric 55 and step 41, the pair
    // makeForProcess passed. The pointer from constData is valid because the temporary byte array
    // lives until the end of the whole expression; keeping that pointer for a later statement
    // would leave it dangling.
    offline::OfflineQueue(offline::kCreationBox)
            .put(MapKey(qint64(5000)),
                 jm(QStringLiteral(R"({"processModeleId":3,"processId":5000,"tableauId":2,
                                      "rawData":{"55":{"41":%1}}})")
                            .arg(made->id)
                            .toUtf8()
                            .constData()));

    runSync(storePushedRecords(*store,
                               jm(R"({"type": "activity_instance", "content": {"instances": [
                   {"id": 107, "activite_id": 4, "number": "112"}]}})"),
                               ReadContext::forServer(QUrl(QStringLiteral("http://tarvik.test")))));
    EXPECT_EQ(instances().get(MapKey(made->id)), made);
    ASSERT_TRUE(instances().get(MapKey(qint64(107))));

    ProcessServer server;
    ASSERT_TRUE(server.listen());
    ApiClient client;
    client.setBaseUrl(server.http.baseUrl());
    ProcessBox processes(*store);
    // A second box object over the same store: what the replay writes through it is read back
    // below through instances().
    ActivityInstanceBox box(*store);
    ProcessReplayService replay(client, processes, box);
    runSync(replay.replay(), 60000);

    // The process is sent with the device's id still in rawData; the link to the server's instance
    // is made on the device, through trackId.
    EXPECT_EQ(parseJson(server.http.requestsTo("/api/v3/process/create").first().body)["rawData"],
              Value(ValueMap{{"55", ValueMap{{"41", kLocal}}}}));
    const std::optional<ActivityInstance> onServer = instances().get(MapKey(qint64(4242)));
    ASSERT_TRUE(onServer);
    EXPECT_EQ(onServer->trackId, made->id);
    EXPECT_EQ(ActivityService::groupData(instances()).value(made->id).id, 4242);
    EXPECT_TRUE(creationKeys().isEmpty());
    EXPECT_EQ(instances().get(MapKey(qint64(107)))->number, QStringLiteral("112"));

    // The server's copy pushed later names only itself; the link to the device's id stays.
    runSync(storePushedRecords(*store,
                               jm(R"({"type": "activity_instance", "content": {"instances": [
                   {"id": 4242, "activite_id": 4, "number": "3", "progression": 40}]}})"),
                               ReadContext::forServer(QUrl(QStringLiteral("http://tarvik.test")))));
    // The pushed JSON gives progression as the number 40 and the model keeps it as text. It has no
    // track id, so storing it must carry over the one already held, or the lookup by the device's
    // id would fail from then on.
    const std::optional<ActivityInstance> pushed = instances().get(MapKey(qint64(4242)));
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->progression, QStringLiteral("40"));
    EXPECT_EQ(pushed->trackId, made->id);
}
