#pragma once

// `ActivityInstanceBloc`: the runs of activities, held for the whole application. The start-up
// loads the list, the instance screen reloads it, and the capture of a run terminates it and
// refreshes its progress through it. The list is one user's: it goes back to its initial state
// when the signed-in user changes or signs out.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/activity/activity.h"

#include <QList>

#include <optional>

namespace tarvik {

class ActivityInstanceBox;
class ActivityInstanceRepository;

struct ActivityInstanceState
{
    StatusEnum status = StatusEnum::unknown;
    QList<ActivityInstance> data;

    // A status not given is `unknown`; a list not given is kept.
    ActivityInstanceState copyWith(std::optional<StatusEnum> status = std::nullopt,
                                   std::optional<QList<ActivityInstance>> data
                                   = std::nullopt) const;

    friend bool operator==(const ActivityInstanceState &, const ActivityInstanceState &) = default;
};

// The software id is the instance screen's; the list is the same for every software.
struct ActivityInstanceGetEvent
{
    std::optional<qint64> softwareId;
};
struct ActivityInstanceTerminateEvent
{
    qint64 instanceId = 0;
};
// Asks the server for the run's progress after a saved capture.
struct ActivityInstanceUpdateEvent
{
    qint64 instanceId = 0;
};
// Back to the initial state; what is still on its way for the earlier list is dropped.
struct ActivityInstanceResetEvent
{ };

class ActivityInstanceBloc : public StateHolder<ActivityInstanceState>
{
public:
    // Both must outlive the holder.
    ActivityInstanceBloc(ActivityInstanceRepository &repository, ActivityInstanceBox &box);

private:
    QCoro::Task<void> onGet(const ActivityInstanceGetEvent &event);
    QCoro::Task<void> onTerminate(const ActivityInstanceTerminateEvent &event);
    QCoro::Task<void> onUpdate(const ActivityInstanceUpdateEvent &event);
    QCoro::Task<void> onReset(const ActivityInstanceResetEvent &event);

    QList<ActivityInstance> storedInstances() const;
    // The stored copy of a run, changed as the list's was; a run the device does not hold is
    // left alone.
    void restore(qint64 id, const ActivityInstance::Changes &changes);

    ActivityInstanceRepository &m_repository;
    ActivityInstanceBox &m_box;
    // Counts resets: a handler that resumes after one publishes nothing.
    quint64 m_generation = 0;
};

} // namespace tarvik
