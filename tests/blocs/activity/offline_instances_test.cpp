// A process created without network on a model with a reading-routine step gets its activity
// instance made on the device, linked in its values; a process already on the server, saved
// offline, gets none, since no creation of it will ever name the server's instance.

#include "blocs/process_list/process_bloc.h"
#include "core/async.h"
#include "repositories/process_repository.h"
#include "services/activity/activity_service.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/process/process_fixture.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// A process keeps its values by element, here 55, and the value of a routine element names its
// instance by step, here 41.
constexpr qint64 kRoutineElement = 55;
constexpr qint64 kRoutineStep = 41;

// The step is tied to its activity by its settings: the flag marks it as a routine and
// gammeActivityId 4 names the activity stored in SetUp.
Workflow readingRoundModel()
{
    Workflow w;
    w.id = 3;
    w.libelle = QStringLiteral("Tournée");
    w.etapes = {step(kRoutineStep, 1, {control(kRoutineElement, "etape_gamme_releves")},
                     jv(R"({"isGammeDeReleves": true, "gammeActivityId": 4})"))};
    return w;
}

class OfflineInstancesTest : public StoreAndServerSetup
{
public:
    // The activity and the model are put on the device because a creation without network has
    // nowhere else to read them. Equipment 70 is there to be found again on the instance made.
    void SetUp() override
    {
        StoreAndServerSetup::SetUp();
        Activity round;
        round.id = 4;
        round.equipmentIds = TypedList<Value>::fromValues(ValueList{Value(70)});
        ActivityBox(*store).put(MapKey(qint64(4)), round);
        WorkflowBox(*store).addAll({readingRoundModel()});
    }
};

} // namespace

TEST_F(OfflineInstancesTest, AProcessCreatedOfflineLinksTheInstanceMadeForItsRoutineStep)
{
    client.setBaseUrl(unreachableBaseUrl());
    ProcessRepository repository(client);
    ProcessBox processes(*store);
    // A fixed clock keeps the result independent of the moment the test runs.
    FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
    ProcessBloc bloc(repository, processes, clock);
    bloc.add(ProcessCreateEvent{.processModeleId = 3, .pageId = 2});
    runSync(bloc.idle());

    ASSERT_EQ(bloc.state().status, StatusEnum::created);
    ASSERT_TRUE(bloc.state().process);
    // No instance was stored before, so the one made must take the first id set aside for local
    // instances.
    const qint64 local = ActivityService::kFirstLocalInstanceId;
    // The link expected is element "55" holding step "41" with the local id as its value.
    EXPECT_EQ(bloc.state().process->rawData.value(MapKey(QString::number(kRoutineElement))),
              Value(ValueMap{{QString::number(kRoutineStep), local}}));
    const std::optional<ActivityInstance> made = ActivityInstanceBox(*store).get(MapKey(local));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->processId, bloc.state().process->id);
    EXPECT_EQ(made->equipmentIds.values(), ValueList{Value(70)});
    // The same id must be queued for creation; an instance kept only in the box would have no
    // entry to send it by.
    EXPECT_TRUE(offline::OfflineQueue(offline::kActivityInstanceCreationBox).get(MapKey(local)));
}

TEST_F(OfflineInstancesTest, AnOfflineSaveMakesAnInstanceOnlyForAProcessStillToBeCreated)
{
    // This entry is what marks process 1000 as still to be created. Process 10 has none, so it
    // counts as known to the server.
    offline::OfflineQueue(offline::kCreationBox)
            .put(MapKey(qint64(1000)), ValueMap{{"processId", qint64(1000)}});
    const OfflineInstanceMaker make
            = ActivityService::offlineMakerForSave(ActivityInstanceBox(*store));
    // The arguments are activity, element, process and step, all plain integers, so two swapped
    // ones would still compile.
    EXPECT_FALSE(make(4, kRoutineElement, 10, kRoutineStep)) << "process 10 is on the server";
    // Checked before the second call, so the queue can only show what the refused call left
    // behind.
    EXPECT_TRUE(offline::OfflineQueue(offline::kActivityInstanceCreationBox).isEmpty());
    const std::optional<ActivityInstance> made = make(4, kRoutineElement, 1000, kRoutineStep);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->processId, 1000);
}
