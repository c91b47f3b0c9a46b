// The activity list and the activity capture as the process screens use them: the list loads
// from the server or, offline, from the device; the resets keep what belongs to processes; the
// link of non-conform readings goes out only for an equipment in hand.

#include "blocs/activity/activity_bloc.h"
#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/authentication/authentication_bloc.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "repositories/activity_capture_repository.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_repository.h"
#include "repositories/asset_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/log_repository.h"
#include "storages/activity_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Adds the repositories the two holders need to the store, client and server of the base. They all
// share one client, so pointing it at another address takes every repository offline or online at
// once.
class ActivityHoldersTest : public StoreAndServerSetup
{
public:
    // Keeps the list's order, so comparing ids also checks the order shown.
    QList<qint64> activityIds(const QList<Activity> &activities) const
    {
        QList<qint64> out;
        for (const Activity &a : activities)
            out.append(a.id);
        return out;
    }

    ActivityRepository activities{client, ActivityBox::instance()};
    ActivityInstanceRepository instances{client, ActivityBox::instance()};
    ActivityCaptureRepository captures{client};
    AssetRepository assets{client};
    FichierRepository files{client};
    LogRepository logs{client};
    // Gathers the repositories, boxes and clock in the order ActivityCaptureDeps declares its
    // fields; the initialiser is positional, so a change there must be followed here.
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
                systemClock()};
    }
};

// Two calls with the same number give equal runs, which lets a test compare the run a holder kept
// with a fresh one.
ActivityInstance instanceNumbered(qint64 id)
{
    ActivityInstance i;
    i.id = id;
    i.activityId = 3;
    return i;
}

} // namespace

TEST_F(ActivityHoldersTest, TheListComesFromTheServerOrOfflineFromTheDeviceAndKeepsTheRunInHand)
{
    server.route("GET", "/api/activite/gets",
                 FakeAnswer::json(QByteArray(R"([{"id": 3, "libelle": "Tournée vannes"},
                                                 {"id": 4, "libelle": "Relevé compteurs"}])")));
    ActivityBox activityBox{*store};
    ActivityInstanceBox instanceBox{*store};
    StateHolder<AuthenticationState> auth;
    ActivityBloc bloc(activities, instances, activityBox, instanceBox, auth);
    // Puts a run in hand before the load, so that the load has something it could wrongly drop.
    ActivityBlocState held;
    held.activityInstance = instanceNumbered(71);
    bloc.emitState(held);
    bloc.add(ActivityGetEvent{});
    // Events are handled asynchronously; the state may be checked only once the holder is idle.
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    EXPECT_EQ(activityIds(bloc.state().data), (QList<qint64>{3, 4}));
    EXPECT_EQ(bloc.state().activityInstance, instanceNumbered(71));

    // Offline: the activities the device kept, with success.
    client.setBaseUrl(unreachableBaseUrl());
    // A new holder starts with no list, so the two activities it shows can only be those the first
    // load left on the device.
    ActivityBloc offline(activities, instances, activityBox, instanceBox, auth);
    offline.add(ActivityGetEvent{});
    runSync(offline.idle());
    EXPECT_EQ(offline.state().status, StatusEnum::success);
    EXPECT_EQ(activityIds(offline.state().data), (QList<qint64>{3, 4}));

    // A refusal is an error with an empty list; a reset drops the run, not the list.
    pointClientAt(client, server.baseUrl());
    // Replaces the earlier answer for the same path, so the same event now meets a 500.
    server.route("GET", "/api/activite/gets", FakeAnswer::json(QByteArray("{}"), 500));
    bloc.add(ActivityGetEvent{});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
    // Activities 3 and 4 are on the device, yet they do not stand in for a refusal: only an
    // unreachable server falls back on them.
    EXPECT_TRUE(bloc.state().data.isEmpty());
    EXPECT_EQ(bloc.state().activityInstance, instanceNumbered(71));
    // The reset goes to the second holder because it still shows two activities; the first one's
    // list was emptied by the refusal.
    offline.add(ActivityResetEvent{});
    runSync(offline.idle());
    EXPECT_EQ(offline.state().status, StatusEnum::unknown);
    EXPECT_EQ(offline.state().data.size(), 2);
    EXPECT_FALSE(offline.state().activityInstance);
}

TEST_F(ActivityHoldersTest, ResetsEmptyTheCaptureButKeepTheValuesOfProcesses)
{
    ActivityCaptureBloc bloc(captureDeps());
    // Every field checked below starts away from its default, so a field that was kept can be told
    // from one that was cleared.
    ActivityCaptureState s;
    s.status = StatusEnum::success;
    s.progress = 40;
    s.surveys = {Survey{}};
    s.processId = 9101;
    // Kept under the same number as processId, since these values belong to that process and must
    // outlast the capture.
    s.surveyValues.insert(9101, Value(ValueMap{{"5", "12,5"}}));
    s.objectActivityValues = {ValueMap{{"id", qint64(800)}}};
    Equipment pump;
    pump.id = 61;
    pump.equipmentId = 610;
    s.equipment = pump;
    bloc.emitState(s);

    bloc.add(ActivityCaptureResetEvent{});
    runSync(bloc.idle());
    // Status, progress and readings go back to their defaults; the process, its values, the
    // non-conform values and the equipment stay.
    EXPECT_EQ(bloc.state().status, StatusEnum::unknown);
    EXPECT_EQ(bloc.state().progress, 0);
    EXPECT_TRUE(bloc.state().surveys.isEmpty());
    EXPECT_EQ(bloc.state().processId, 9101);
    EXPECT_EQ(bloc.state().surveyValues, s.surveyValues);
    EXPECT_EQ(bloc.state().objectActivityValues, s.objectActivityValues);
    EXPECT_EQ(bloc.state().equipment, pump);

    // The equipment reset drops the equipment too.
    s.progress = 10;
    // Publishes the filled state again, equipment included, because the first reset has already
    // cleared part of it.
    bloc.emitState(s);
    bloc.add(ActivityCaptureEquipmentResetEvent{});
    runSync(bloc.idle());
    // The only difference checked between the two resets: this one lets go of the equipment but
    // still keeps the values by process.
    EXPECT_FALSE(bloc.state().equipment);
    EXPECT_EQ(bloc.state().surveyValues, s.surveyValues);
}

TEST_F(ActivityHoldersTest, NonConformReadingsAreLinkedToAProcessOnlyForAnEquipmentInHand)
{
    // The route is ready before the first event, so the absence of requests below comes from the
    // holder and not from a missing answer.
    server.route("PUT", "/api/equipments/610/link-process", FakeAnswer::json(QByteArray("{}")));
    ActivityCaptureBloc bloc(captureDeps());
    bloc.add(ActivityCaptureSurveysLinkProcessEvent{9300});
    runSync(bloc.idle());
    // Without an equipment the event ends quietly: nothing is sent and the status does not become
    // an error.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(bloc.state().status, StatusEnum::unknown);

    ActivityCaptureState s;
    Equipment pump;
    pump.id = 61;
    // The two ids differ on purpose: the path and the body must use equipmentId, 610, and not id,
    // 61.
    pump.equipmentId = 610;
    s.equipment = pump;
    // These are the non-conform values to link; each one's "id" goes out as "objectValueId".
    s.objectActivityValues = {ValueMap{{"id", qint64(800)}}, ValueMap{{"id", qint64(801)}}};
    bloc.emitState(s);
    // The run is set apart from the state and supplies the 71 of the request.
    bloc.setActivityInstance(instanceNumbered(71));
    bloc.add(ActivityCaptureSurveysLinkProcessEvent{9300});
    runSync(bloc.idle());
    const QList<RecordedRequest> sent = server.requestsTo("/api/equipments/610/link-process");
    ASSERT_EQ(sent.size(), 1);
    // Compared as parsed JSON, so the order of keys in the body does not matter, while the order
    // of the captures does.
    EXPECT_EQ(parseJson(sent.first().body),
              Value(ValueMap{{"activeInstanceId", qint64(71)},
                             {"equipmentId", qint64(610)},
                             {"processId", qint64(9300)},
                             {"captures",
                              ValueList{ValueMap{{"objectValueId", qint64(800)}},
                                        ValueMap{{"objectValueId", qint64(801)}}}}}));
    // A link that succeeds leaves the status unknown; it does not report success.
    EXPECT_EQ(bloc.state().status, StatusEnum::unknown);

    server.route("PUT", "/api/equipments/610/link-process",
                 FakeAnswer::json(QByteArray("{}"), 500));
    // The equipment and values are still in hand after the first link, so the request goes out
    // again and this time is refused.
    bloc.add(ActivityCaptureSurveysLinkProcessEvent{9300});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
}
