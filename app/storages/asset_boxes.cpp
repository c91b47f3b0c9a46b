/*
 * Writes equipment records without losing the edits queued on them. The ordinary writes first pass
 * through keepingQueue, which swaps the incoming actions for those stored now; putWithQueueAwaited
 * skips that step and stores the queue it is given. Clearing uses the same queue to decide which
 * records stay.
 */
#include "storages/asset_boxes.h"

namespace tarvik {

Equipment EquipmentBox::keepingQueue(const MapKey &key, Equipment equipment) const
{
    const std::optional<Value> stored = box().find(key);
    const Equipment *now = stored ? stored->record<Equipment>() : nullptr;
    // Whatever actions the caller passed are discarded, even a fuller list. With no stored record,
    // or one without actions, the result is an empty list rather than none.
    equipment.actions = now && now->actions ? *now->actions : TypedList<Value>();
    return equipment;
}

QList<Equipment> EquipmentBox::keepingQueues(QList<Equipment> records) const
{
    for (Equipment &e : records) {
        const MapKey key(e.id);
        e = keepingQueue(key, std::move(e));
    }
    return records;
}

void EquipmentBox::put(MapKey key, Equipment equipment)
{
    try {
        Equipment kept = keepingQueue(key, std::move(equipment));
        AbstractBox::put(std::move(key), std::move(kept));
    } catch (const std::exception &e) {
        box_detail::reportDropped(store(), name(), "put", e);
    }
}

// The awaited writes read the box class before their first suspension only: a temporary box class
// may go while they wait.

QCoro::Task<void> EquipmentBox::putAwaited(MapKey key, Equipment equipment)
{
    Equipment kept = keepingQueue(key, std::move(equipment));
    co_await putAwaitedIn(store(), std::move(key), std::move(kept));
}

QCoro::Task<void> EquipmentBox::putAllAwaited(QList<Equipment> records)
{
    // Nothing suspends between reading the stored queues and handing over the write.
    ValueMap entries = byId(keepingQueues(std::move(records)));
    co_await box().putAll(std::move(entries));
}

QCoro::Task<void> EquipmentBox::putWithQueueAwaited(MapKey key, Equipment equipment)
{
    co_await putAwaitedIn(store(), std::move(key), std::move(equipment));
}

QCoro::Task<void> EquipmentBox::clearKeepingQueued()
{
    Box &open = box();
    QList<MapKey> drop;
    bool keeps = false;
    // Keys are only collected during the walk and deleted after it. With keys 1, 2, 3 and edits on
    // 2 alone, `drop` holds 1 and 3.
    open.forEach([&](const MapKey &key, const Value &value) {
        const Equipment *e = value.record<Equipment>();
        if (e && hasQueue(*e))
            keeps = true;
        else
            drop.append(key);
    });
    // Nothing to keep: the file is emptied too.
    if (!keeps) {
        co_await open.clear();
        co_return;
    }
    co_await open.deleteAll(std::move(drop));
}

} // namespace tarvik
