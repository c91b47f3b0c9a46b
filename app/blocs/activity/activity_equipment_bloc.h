#pragma once

// `ActivityEquipmentBloc`: the equipment placed in the activity being set up, for the whole
// application. The list is always the one of the activity loaded last; nothing here is queued,
// so a change made offline ends in `error`.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/activity/activity.h"

#include <QList>

#include <exception>
#include <functional>

namespace tarvik {

class ActivityEquipmentBox;
class ActivityEquipmentRepository;

struct ActivityEquipmentState
{
    StatusEnum status = StatusEnum::unknown;
    QList<ActivityEquipment> data;

    // A status not given becomes `unknown`; a list not given is kept.
    ActivityEquipmentState copyWith(StatusEnum status = StatusEnum::unknown,
                                    std::optional<QList<ActivityEquipment>> data = {}) const;
    friend bool operator==(const ActivityEquipmentState &, const ActivityEquipmentState &)
            = default;
};

struct ActivityEquipmentGetEvent
{
    qint64 activityId = 0;
};

// The callbacks run on the event loop once the server answered: a screen's callback must check
// that its screen is still there.
struct ActivityEquipmentCreateEvent
{
    ValueMap body;
    std::function<void(const Equipment &)> onCreated;
    std::function<void(const std::exception &)> onFailed;
};

struct ActivityEquipmentImportEvent
{
    ValueMap body;
};

struct ActivityEquipmentNameUpdateEvent
{
    ActivityEquipment equipment;
    QString name;
};

// The list belonged to the signed-in user: dropped when the user changes.
struct ActivityEquipmentResetEvent
{ };

class ActivityEquipmentBloc : public StateHolder<ActivityEquipmentState>
{
public:
    // Both must outlive the holder.
    ActivityEquipmentBloc(ActivityEquipmentRepository &repository, ActivityEquipmentBox &box);

private:
    QCoro::Task<void> onGet(const ActivityEquipmentGetEvent &event);
    QCoro::Task<void> onCreate(const ActivityEquipmentCreateEvent &event);
    QCoro::Task<void> onImport(const ActivityEquipmentImportEvent &event);
    QCoro::Task<void> onNameUpdate(const ActivityEquipmentNameUpdateEvent &event);
    QCoro::Task<void> onReset(const ActivityEquipmentResetEvent &event);

    ActivityEquipmentRepository &m_repository;
    ActivityEquipmentBox &m_box;
    // Counts resets: an answer that arrives after one belongs to the previous user.
    quint64 m_generation = 0;
    // Counts loads (and resets): only the last one publishes its list.
    quint64 m_loads = 0;
};

// The body the server expects for a rename: the placement as it is, with the new name.
ValueMap activityEquipmentRenameBody(const ActivityEquipment &equipment, const QString &name);

} // namespace tarvik
