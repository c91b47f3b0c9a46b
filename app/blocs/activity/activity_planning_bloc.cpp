#include "blocs/activity/activity_planning_bloc.h"

#include "blocs/activity/activity_log.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_planning_repository.h"

namespace tarvik {

ActivityPlanningState
ActivityPlanningState::copyWith(std::optional<StatusEnum> newStatus,
                                std::optional<QList<Activity>> newData,
                                std::optional<ActivityInstance> newInstance) const
{
    return {newStatus.value_or(StatusEnum::unknown), newData ? std::move(*newData) : data,
            newInstance ? std::move(newInstance) : activityInstance};
}

ActivityPlanningBloc::ActivityPlanningBloc(ActivityPlanningRepository &plannings,
                                           ActivityInstanceRepository &instances)
    : m_plannings(plannings), m_instances(instances)
{
    setPublicationLog(lcLogicActivity(), "ActivityPlanningBloc");
    on(&ActivityPlanningBloc::onGet);
    on(&ActivityPlanningBloc::onCreateInstance);
}

QCoro::Task<void> ActivityPlanningBloc::onGet(const ActivityPlanningGetEvent &event)
{
    emitState(state().copyWith(StatusEnum::loading, QList<Activity>()));
    QList<Activity> loaded;
    try {
        loaded = co_await m_plannings.getActivityPlannings(event.softwareId);
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity)
                << "Planning of software" << event.softwareId << "not loaded:" << e.what();
    }
    // The repository turns every failure into an empty list: nothing to plan is an error.
    if (loaded.isEmpty()) {
        emitState(state().copyWith(StatusEnum::error));
        co_return;
    }
    emitState(state().copyWith(StatusEnum::success, std::move(loaded)));
}

QCoro::Task<void>
ActivityPlanningBloc::onCreateInstance(const ActivityPlanningCreateInstanceEvent &event)
{
    emitState(state().copyWith(StatusEnum::loading));
    ActivityInstance created;
    try {
        QCoro::Task<ActivityInstance> call
                = m_instances.createActivityInstance(ValueMap{{"id", event.activity.id}});
        created = co_await call;
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity)
                << "No run created for activity" << event.activity.id << ":" << e.what();
        emitState(state().copyWith(StatusEnum::error));
        co_return;
    }
    emitState(state().copyWith(StatusEnum::success, std::nullopt, std::move(created)));
}

} // namespace tarvik
