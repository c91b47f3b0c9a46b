#pragma once

// `ActivityBloc`: the activities (reading campaigns) and the activity run in hand, held for the
// whole application. The process form loads the list when the session has the forms software;
// the process screens drop the run in hand before they open a process.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/activity/activity.h"

#include <QList>

#include <optional>

namespace tarvik {

class ActivityBox;
class ActivityInstanceRepository;
class ActivityRepository;

// The holder's state; `ActivityState` is the capture's state entity of the models.
struct ActivityBlocState
{
    StatusEnum status = StatusEnum::unknown;
    QList<Activity> data;
    std::optional<ActivityInstance> activityInstance;

    friend bool operator==(const ActivityBlocState &, const ActivityBlocState &) = default;
};

struct ActivityGetEvent
{ };
struct ActivityResetEvent
{ };

class ActivityBloc : public StateHolder<ActivityBlocState>
{
public:
    // Both must outlive the holder.
    ActivityBloc(ActivityRepository &activities, ActivityInstanceRepository &instances,
                 ActivityBox &box);

private:
    QCoro::Task<void> onGet(const ActivityGetEvent &event);
    QCoro::Task<void> onReset(const ActivityResetEvent &event);

    ActivityRepository &m_activities;
    ActivityInstanceRepository &m_instances;
    ActivityBox &m_box;
};

} // namespace tarvik
