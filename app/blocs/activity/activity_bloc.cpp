#include "blocs/activity/activity_bloc.h"

#include "blocs/activity/activity_log.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_repository.h"
#include "storages/activity_boxes.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicActivity, logic, activity)

ActivityBloc::ActivityBloc(ActivityRepository &activities, ActivityInstanceRepository &instances,
                           ActivityBox &box)
    : m_activities(activities), m_instances(instances), m_box(box)
{
    setPublicationLog(lcLogicActivity(), "ActivityBloc");
    on(&ActivityBloc::onGet);
    on(&ActivityBloc::onReset);
}

QCoro::Task<void> ActivityBloc::onGet(const ActivityGetEvent &)
{
    emitState({StatusEnum::loading, {}, state().activityInstance});
    QList<Activity> loaded;
    try {
        loaded = co_await m_activities.getActivities();
    } catch (const ApiError &e) {
        if (e.isSocketError()) {
            // Offline: the activities kept on the device.
            emitState({StatusEnum::success, m_box.getAll().values(), state().activityInstance});
        } else {
            qCWarning(lcData) << "Activities not loaded, status" << e.status();
            emitState({StatusEnum::error, state().data, state().activityInstance});
        }
        co_return;
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Activities unreadable:" << e.what();
        emitState({StatusEnum::error, state().data, state().activityInstance});
        co_return;
    }
    emitState({StatusEnum::success, std::move(loaded), state().activityInstance});
}

QCoro::Task<void> ActivityBloc::onReset(const ActivityResetEvent &)
{
    emitState({StatusEnum::unknown, state().data, std::nullopt});
    co_return;
}

} // namespace tarvik
