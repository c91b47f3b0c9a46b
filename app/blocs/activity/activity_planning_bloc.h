#pragma once

// `ActivityPlanningBloc`: the activities of one software module, as the planning screen lists
// them, and the run it last created from one of them, for the screen to open its capture. The
// screen makes its own and drops it when it closes, once idle(): a request may still be on its
// way, and its handler resumes on the holder.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/activity/activity.h"

#include <QList>

#include <optional>

namespace tarvik {

class ActivityInstanceRepository;
class ActivityPlanningRepository;

struct ActivityPlanningState
{
    StatusEnum status = StatusEnum::unknown;
    QList<Activity> data;
    std::optional<ActivityInstance> activityInstance;

    // A status not given is `unknown`; the list and the run not given are kept.
    ActivityPlanningState copyWith(std::optional<StatusEnum> status = std::nullopt,
                                   std::optional<QList<Activity>> data = std::nullopt,
                                   std::optional<ActivityInstance> activityInstance
                                   = std::nullopt) const;

    friend bool operator==(const ActivityPlanningState &, const ActivityPlanningState &) = default;
};

struct ActivityPlanningGetEvent
{
    qint64 softwareId = 0;
};
struct ActivityPlanningCreateInstanceEvent
{
    Activity activity;
};

class ActivityPlanningBloc : public StateHolder<ActivityPlanningState>
{
public:
    // Both must outlive the holder.
    ActivityPlanningBloc(ActivityPlanningRepository &plannings,
                         ActivityInstanceRepository &instances);

private:
    QCoro::Task<void> onGet(const ActivityPlanningGetEvent &event);
    QCoro::Task<void> onCreateInstance(const ActivityPlanningCreateInstanceEvent &event);

    ActivityPlanningRepository &m_plannings;
    ActivityInstanceRepository &m_instances;
};

} // namespace tarvik
