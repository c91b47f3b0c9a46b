#pragma once

// `EquipmentBloc`: the equipment list of the whole program. It answers from the store first,
// sends the edits made in process forms (queued inside the stored equipment while offline),
// replays those queues at each synchronisation, and applies the changes the hub pushes.
//
// The edits of one equipment, and its replay, run one at a time: each starts from the copy the
// previous one stored, and sends what is still queued before its own action, so nothing queued
// offline is dropped and no action is sent twice by two edits at once.

#include "blocs/equipment/equipment_actions.h"
#include "core/state_holder.h"
#include "core/status_enum.h"

#include <QHash>

#include <memory>

namespace tarvik {

class Clock;
class EquipmentBox;
class EquipmentRepository;

struct EquipmentState
{
    StatusEnum status = StatusEnum::unknown;
    QList<Equipment> data;

    friend bool operator==(const EquipmentState &, const EquipmentState &) = default;
};

struct EquipmentGetEvent
{ };

struct PutEquipmentActionEvent
{
    Equipment equipment;
    EquipmentActionPtr action;
};

struct EquipmentSyncEvent
{ };

struct EquipmentRefreshEvent
{
    ValueMap message;
};

struct EquipmentSyncGammeEvent
{
    Equipment equipment;
};

class EquipmentBloc : public StateHolder<EquipmentState>
{
public:
    // All must outlive the holder.
    EquipmentBloc(EquipmentRepository &repository, EquipmentBox &box, const Clock &clock);
    ~EquipmentBloc() override;

    // The stored equipment (not the articles), in the box's order.
    QList<Equipment> storedEquipment() const;
    // The stored article of that id (a record of the box with a type), or none.
    std::optional<Equipment> storedArticle(qint64 id) const;
    // The stored articles, in the box's order.
    QList<Equipment> storedArticles() const;

private:
    QCoro::Task<void> onGet(const EquipmentGetEvent &event);
    QCoro::Task<void> onPut(const PutEquipmentActionEvent &event);
    QCoro::Task<void> onSync(const EquipmentSyncEvent &event);
    QCoro::Task<void> onRefresh(const EquipmentRefreshEvent &event);
    QCoro::Task<void> onSyncGamme(const EquipmentSyncGammeEvent &event);

    QCoro::Task<void> storeChange(ValueMap message);
    // The state's list with the element of that id replaced, and the status.
    void emitReplaced(const Equipment &equipment, StatusEnum status);
    void emitStatus(StatusEnum status);
    std::shared_ptr<AsyncLock> lockOf(qint64 id);

    EquipmentRepository &m_repository;
    EquipmentBox &m_box;
    const Clock &m_clock;
    QHash<qint64, std::shared_ptr<AsyncLock>> m_locks;
};

// The equipment with the queue of the stored copy of its id when it has none of its own: a copy
// fetched from the server never carries the offline queue, which must survive it.
Equipment withStoredQueue(const EquipmentBox &box, Equipment equipment);

} // namespace tarvik
