#pragma once

// `ActivityBloc`: the activities (reading campaigns) and the activity instance in hand, held for
// the whole application. The activity screens load, create and validate activities through it;
// the survey element of process forms makes its instance current or creates one; the process
// screens drop the instance in hand before they open a process. It forgets everything when the
// signed-in user changes or signs out.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/activity/activity.h"

#include <QList>

#include <optional>

namespace tarvik {

class ActivityBox;
class ActivityInstanceBox;
class ActivityInstanceRepository;
class ActivityRepository;
struct AuthenticationState;

// The holder's state; `ActivityState` is the capture's state entity of the models.
struct ActivityBlocState
{
    StatusEnum status = StatusEnum::unknown;
    QList<Activity> data;
    std::optional<ActivityInstance> activityInstance;

    // The status is always the one given; the list is kept unless given; the instance is dropped
    // unless given.
    ActivityBlocState copyWith(StatusEnum status, std::optional<QList<Activity>> data = {},
                               std::optional<ActivityInstance> activityInstance = {}) const
    {
        return {status, data ? std::move(*data) : this->data, std::move(activityInstance)};
    }

    friend bool operator==(const ActivityBlocState &, const ActivityBlocState &) = default;
};

struct ActivityGetEvent
{ };
struct ActivityCreateEvent
{
    QString label;
};
struct ActivityValidEvent
{
    qint64 id = 0;
    bool isValid = false;
};
struct ActivityGetInstanceEvent
{
    qint64 id = 0;
};
struct ActivityCreateInstanceEvent
{
    qint64 activityId = 0;
};
struct ActivityResetEvent
{ };

class ActivityBloc : public StateHolder<ActivityBlocState>
{
public:
    // All must outlive the holder.
    ActivityBloc(ActivityRepository &activities, ActivityInstanceRepository &instances,
                 ActivityBox &box, ActivityInstanceBox &instanceBox,
                 const StateHolder<AuthenticationState> &authentication);

private:
    QCoro::Task<void> onGet(const ActivityGetEvent &event);
    QCoro::Task<void> onCreate(const ActivityCreateEvent &event);
    QCoro::Task<void> onValid(const ActivityValidEvent &event);
    QCoro::Task<void> onGetInstance(const ActivityGetInstanceEvent &event);
    QCoro::Task<void> onCreateInstance(const ActivityCreateInstanceEvent &event);
    QCoro::Task<void> onReset(const ActivityResetEvent &event);

    // The instance stored under `id`; none when there is none or it cannot be read.
    std::optional<ActivityInstance> storedInstance(qint64 id) const;

    ActivityRepository &m_activities;
    ActivityInstanceRepository &m_instances;
    ActivityBox &m_box;
    ActivityInstanceBox &m_instanceBox;
    // Counts the signed-in sessions: a handler whose answer comes back in a later one publishes
    // nothing.
    quint64 m_session = 0;
};

} // namespace tarvik
