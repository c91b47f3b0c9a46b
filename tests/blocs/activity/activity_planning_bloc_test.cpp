// The planning of one software module: its activities load or end in an error, and a run created
// from one of them is handed to the screen; a failed creation keeps the run created before.

#include "blocs/activity/activity_planning_bloc.h"
#include "core/async.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_planning_repository.h"
#include "storages/activity_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The same constants set up the routes and look up the recorded requests, so the counts below
// cannot drift to another path.
const QString kPlanningPath = QStringLiteral("/api/v3/activite/gets");
const QString kCreatePath = QStringLiteral("/api/activite_instance/create");

// Only the id and the name are set. The creation test expects the body to hold the id alone, so
// the name must not travel with it.
Activity plannedActivity(qint64 id)
{
    Activity a;
    a.id = id;
    a.name = QStringLiteral("Tournée vannes");
    return a;
}

class ActivityPlanningBlocTest : public StoreAndServerSetup
{
public:
    // Both repositories share the fixture's client, so pointing that client elsewhere takes them
    // offline without rebuilding them.
    ActivityPlanningRepository plannings{client};
    ActivityInstanceRepository instances{client, ActivityBox::instance()};
};

} // namespace

TEST_F(ActivityPlanningBlocTest, TheModulesActivitiesLoadAndNoneIsAnError)
{
    struct Case
    {
        const char *name;
        FakeAnswer answer;
        StatusEnum status;
        qsizetype activities;
    };
    // An empty array is a well-formed answer, yet it must end in an error just as the 500 does: a
    // module without activities leaves the screen nothing to plan.
    const QList<Case> cases{
            {"two", FakeAnswer::json(QByteArray(R"([{"id":3},{"id":4}])")), StatusEnum::success, 2},
            {"none", FakeAnswer::json(QByteArray("[]")), StatusEnum::error, 0},
            {"refused", FakeAnswer::json(QByteArray("{}"), 500), StatusEnum::error, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests recorded for the previous case are dropped first; otherwise the second pass
        // would count two where exactly one is expected.
        server.clearRequests();
        server.route("GET", kPlanningPath, c.answer);
        ActivityPlanningBloc bloc(plannings, instances);
        bloc.add(ActivityPlanningGetEvent{6});
        runSync(bloc.idle());
        EXPECT_EQ(bloc.state().status, c.status);
        EXPECT_EQ(bloc.state().data.size(), c.activities);
        // This one asserts, because the next line indexes the first request and must not run on an
        // empty list.
        ASSERT_EQ(server.requestsTo(kPlanningPath).size(), 1);
        EXPECT_EQ(server.requestsTo(kPlanningPath)[0].rawQuery, "softwareId=6");
    }

    pointClientAt(client, unreachableBaseUrl());
    ActivityPlanningBloc offline(plannings, instances);
    offline.add(ActivityPlanningGetEvent{6});
    runSync(offline.idle());
    EXPECT_EQ(offline.state().status, StatusEnum::error);
}

TEST_F(ActivityPlanningBlocTest, ACreatedRunIsHandedOverAndAFailedOneKeepsTheLastRun)
{
    server.route("GET", kPlanningPath, FakeAnswer::json(QByteArray(R"([{"id":3}])")));
    server.route("POST", kCreatePath,
                 FakeAnswer::json(QByteArray(R"({"id":41,"activite_id":3,"number":7})")));
    ActivityPlanningBloc bloc(plannings, instances);
    bloc.add(ActivityPlanningGetEvent{6});
    // Both events are added before waiting, so the final state has to carry the loaded list and
    // the created run together.
    bloc.add(ActivityPlanningCreateInstanceEvent{plannedActivity(3)});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    ASSERT_TRUE(bloc.state().activityInstance);
    EXPECT_EQ(bloc.state().activityInstance->id, 41);
    // The answer holds no track id, so the run is expected to take its own id, 41, for it.
    EXPECT_EQ(bloc.state().activityInstance->trackId, 41);
    EXPECT_EQ(server.requestsTo(kCreatePath)[0].body, R"({"id":3})");
    EXPECT_EQ(bloc.state().data.size(), 1);
    // The run is the screen's to open, not one of the device's runs.
    EXPECT_TRUE(ActivityInstanceBox(*store).getAll().isEmpty());

    // One bloc goes through both failures, so run 41 and the single activity must survive twice in
    // a row. Offline comes last because nothing points the client back at the server.
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "refused");
        server.route("POST", kCreatePath, FakeAnswer::json(QByteArray("{}"), 500));
        if (offline)
            pointClientAt(client, unreachableBaseUrl());
        bloc.add(ActivityPlanningCreateInstanceEvent{plannedActivity(3)});
        runSync(bloc.idle());
        EXPECT_EQ(bloc.state().status, StatusEnum::error);
        ASSERT_TRUE(bloc.state().activityInstance);
        EXPECT_EQ(bloc.state().activityInstance->id, 41);
        EXPECT_EQ(bloc.state().data.size(), 1);
    }
}
