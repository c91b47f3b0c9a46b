#pragma once

// `ActivityPropertyBloc`: the reading definitions of the equipment being set up, for the whole
// application. The list is always the one of the equipment loaded last; an add or an update
// empties it until the screen loads it again. Nothing is queued: a change made offline ends in
// `error`.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/activity/survey.h"

#include <QList>

namespace tarvik {

class ActivityPropertyBox;
class ActivityRepository;

struct ActivityPropertyState
{
    StatusEnum status = StatusEnum::unknown;
    QList<Survey> data;

    // A status not given becomes `unknown`; a list not given is kept.
    ActivityPropertyState copyWith(StatusEnum status = StatusEnum::unknown,
                                   std::optional<QList<Survey>> data = {}) const;
    friend bool operator==(const ActivityPropertyState &, const ActivityPropertyState &) = default;
};

struct ActivityPropertyGetEvent
{
    qint64 equipmentId = 0;
};

// What the reading-definition form built: its files, its "save_data" and its state text.
struct ActivityPropertyAddEvent
{
    qint64 equipmentId = 0;
    qint64 activityId = 0;
    ValueList files;
    ValueMap saveData;
    QString state;
};

struct ActivityPropertyUpdateEvent
{
    qint64 equipmentId = 0;
    qint64 readingId = 0;
    ValueList files;
    ValueMap saveData;
    QString state;
};

// The list belonged to the signed-in user: dropped when the user changes.
struct ActivityPropertyResetEvent
{ };

class ActivityPropertyBloc : public StateHolder<ActivityPropertyState>
{
public:
    // Both must outlive the holder.
    ActivityPropertyBloc(ActivityRepository &repository, ActivityPropertyBox &box);

private:
    QCoro::Task<void> onGet(const ActivityPropertyGetEvent &event);
    QCoro::Task<void> onAdd(const ActivityPropertyAddEvent &event);
    QCoro::Task<void> onUpdate(const ActivityPropertyUpdateEvent &event);
    QCoro::Task<void> onReset(const ActivityPropertyResetEvent &event);

    ActivityRepository &m_repository;
    ActivityPropertyBox &m_box;
    // Counts resets: an answer that arrives after one belongs to the previous user.
    quint64 m_generation = 0;
    // Counts loads (and resets): only the last one publishes its list.
    quint64 m_loads = 0;
};

// The request bodies of a new and of an existing reading definition.
ValueMap readingAddBody(const ActivityPropertyAddEvent &event);
ValueMap readingUpdateBody(const ActivityPropertyUpdateEvent &event);

} // namespace tarvik
