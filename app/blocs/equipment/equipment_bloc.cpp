#include "blocs/equipment/equipment_bloc.h"

#include "blocs/equipment/equipment_failures.h"
#include "core/clock.h"
#include "repositories/answer_shapes.h"
#include "repositories/equipment_repository.h"
#include "storages/asset_boxes.h"

namespace tarvik {

namespace {

bool hasEquipmentContent(const Value &content)
{
    return (content.isList() && !content.toList().isEmpty())
            || (content.isMap() && !content.toMap().isEmpty());
}

Equipment equipmentOf(const Value &json, const ReadContext &context)
{
    return Equipment::fromJson(answer::object(json), context);
}

ValueList queueOf(const Equipment &e)
{
    return e.actions ? e.actions->values() : ValueList();
}

// The entries of a pushed list by their "id".
QHash<qint64, ValueMap> indexById(const Value &entries)
{
    QHash<qint64, ValueMap> byId;
    for (const Value &entry : entries.toList()) {
        if (entry.isMap() && entry["id"].isInt())
            byId.insert(entry["id"].toInt(), entry.toMap());
    }
    return byId;
}

} // namespace

Equipment withStoredQueue(const EquipmentBox &box, Equipment equipment)
{
    if (!queueOf(equipment).isEmpty())
        return equipment;
    if (const std::optional<Equipment> stored = box.get(MapKey(equipment.id))) {
        if (!queueOf(*stored).isEmpty())
            equipment.actions = stored->actions;
    }
    return equipment;
}

EquipmentBloc::EquipmentBloc(EquipmentRepository &repository, EquipmentBox &box, const Clock &clock)
    : m_repository(repository), m_box(box), m_clock(clock)
{
    on<EquipmentGetEvent>(&EquipmentBloc::onGet);
    on<PutEquipmentActionEvent>(&EquipmentBloc::onPut);
    on<EquipmentSyncEvent>(&EquipmentBloc::onSync);
    // Pushed changes are stored in the order they came.
    on<EquipmentRefreshEvent>(&EquipmentBloc::onRefresh, Processing::Sequential);
    on<EquipmentSyncGammeEvent>(&EquipmentBloc::onSyncGamme);
}

EquipmentBloc::~EquipmentBloc() = default;

QList<Equipment> EquipmentBloc::storedEquipment() const
{
    QList<Equipment> out;
    for (const Equipment &e : m_box.getAll().values()) {
        if (!e.type)
            out.append(e);
    }
    return out;
}

std::optional<Equipment> EquipmentBloc::storedArticle(qint64 id) const
{
    std::optional<Equipment> stored = m_box.get(MapKey(id));
    if (!stored || !stored->type)
        return std::nullopt;
    return stored;
}

QList<Equipment> EquipmentBloc::storedArticles() const
{
    QList<Equipment> out;
    for (const Equipment &e : m_box.getAll().values()) {
        if (e.type)
            out.append(e);
    }
    return out;
}

std::shared_ptr<AsyncLock> EquipmentBloc::lockOf(qint64 id)
{
    std::shared_ptr<AsyncLock> &lock = m_locks[id];
    if (!lock)
        lock = std::make_shared<AsyncLock>();
    return lock;
}

void EquipmentBloc::emitReplaced(const Equipment &equipment, StatusEnum status)
{
    EquipmentState next{status, state().data};
    for (Equipment &e : next.data) {
        if (e.id == equipment.id) {
            e = equipment;
            break;
        }
    }
    emitState(std::move(next));
}

void EquipmentBloc::emitStatus(StatusEnum status)
{
    emitState({status, state().data});
}

QCoro::Task<void> EquipmentBloc::onGet(const EquipmentGetEvent &)
{
    std::exception_ptr failure;
    QList<Equipment> stored;
    try {
        stored = storedEquipment();
        if (!stored.isEmpty()) {
            emitState({StatusEnum::success, stored});
            co_return;
        }
        const QList<Equipment> fetched = co_await m_repository.getEquipments();
        m_box.addAll(fetched);
        emitState({StatusEnum::success, fetched});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (classifyFailure(failure) == EquipmentFailure::offline) {
        emitState({StatusEnum::success, stored});
        co_return;
    }
    logFailure("Loading the equipment", failure);
    emitStatus(StatusEnum::error);
}

QCoro::Task<void> EquipmentBloc::onPut(const PutEquipmentActionEvent &event)
{
    if (!event.action)
        co_return;
    const qint64 id = event.equipment.id;
    // Held until this edit's copy is stored, so the next edit of the equipment starts from it.
    const std::shared_ptr<AsyncLock> lock = lockOf(id);
    const AsyncLock::Guard guard = co_await lock->lock();

    std::exception_ptr failure;
    std::optional<Equipment> stored;
    try {
        stored = m_box.get(MapKey(id));
        if (!stored)
            co_return;
        // What is still queued goes first, in its order, then this edit.
        ValueList actions = queueOf(*stored);
        actions.append(Value(event.action->toJson(m_clock.nowMs())));
        const Equipment answer = co_await m_repository.updateWithActions(*stored, actions);
        co_await m_box.putAwaited(MapKey(id), answer);
        emitReplaced(answer, StatusEnum::success);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    const EquipmentFailure kind = classifyFailure(failure);
    if (kind == EquipmentFailure::offline && stored) {
        try {
            ValueList queue = queueOf(*stored);
            queue.append(Value(event.action->toJson(m_clock.nowMs())));
            Equipment queued = event.action->apply(*stored).copyWith(
                    {.actions = TypedList<Value>::fromValues(std::move(queue))});
            co_await m_box.putAwaited(MapKey(id), queued);
            emitReplaced(queued, StatusEnum::success);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    logFailure("Editing an equipment", failure);
    emitStatus(StatusEnum::error);
}

QCoro::Task<void> EquipmentBloc::onSync(const EquipmentSyncEvent &)
{
    std::exception_ptr failure;
    try {
        const QList<Equipment> stored = storedEquipment();
        const Equipment *first = nullptr;
        for (const Equipment &e : stored) {
            if (!queueOf(e).isEmpty()) {
                first = &e;
                break;
            }
        }
        if (!first) {
            emitState({StatusEnum::success, stored});
            co_return;
        }
        const qint64 id = first->id;
        const std::shared_ptr<AsyncLock> lock = lockOf(id);
        const AsyncLock::Guard guard = co_await lock->lock();
        // An edit may have sent the queue while this replay waited for it.
        const std::optional<Equipment> current = m_box.get(MapKey(id));
        if (!current || queueOf(*current).isEmpty()) {
            emitStatus(StatusEnum::success);
            co_return;
        }
        const Equipment answer
                = co_await m_repository.updateWithActions(*current, queueOf(*current));
        co_await m_box.putAwaited(MapKey(id), answer);
        emitReplaced(answer, StatusEnum::success);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The queue stays stored for the next synchronisation.
    logFailure("Replaying the equipment edits", failure);
    if (classifyFailure(failure) != EquipmentFailure::offline)
        emitStatus(StatusEnum::error);
}

QCoro::Task<void> EquipmentBloc::onRefresh(const EquipmentRefreshEvent &event)
{
    const ValueMap &message = event.message;
    if (message.isEmpty())
        co_return;
    const Value content = message.value("content");
    if (!content.isInt() && !hasEquipmentContent(content))
        co_return;
    const Value &type = message.value("type");
    if (!type.isText() || type.toText() != u"equipment")
        co_return;
    std::exception_ptr failure;
    try {
        co_await storeChange(message);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A fetch that failed ends here; the list stays as it was loaded.
        logFailure("Storing a pushed equipment change", failure);
        co_return;
    }
    add(EquipmentGetEvent{});
}

QCoro::Task<void> EquipmentBloc::storeChange(ValueMap message)
{
    const Value &actionValue = message.value("action");
    const QString action = actionValue.isText() ? actionValue.toText() : QString();
    const Value content = message.value("content");
    const ReadContext context = m_repository.readContext();
    if (action == u"add" || action == u"update") {
        const Equipment pushed = equipmentOf(content, context);
        const Equipment fetched = co_await m_repository.getEquipmentById(pushed.id);
        co_await m_box.putAwaited(MapKey(fetched.id), withStoredQueue(m_box, fetched));
    } else if (action == u"remove") {
        if (content.isInt())
            m_box.remove(MapKey(content.toInt()));
    } else if (action == u"duplicate") {
        QList<Equipment> all = storedEquipment();
        for (const Value &json : content["equipments"].toList())
            all.append(equipmentOf(json, context));
        const QHash<qint64, ValueMap> updated = indexById(content["updated"]);
        for (Equipment &e : all) {
            const auto entry = updated.constFind(e.id);
            if (entry != updated.cend() && entry->value("idx").isInt())
                e.idx = entry->value("idx").toInt();
        }
        co_await EquipmentBox::putAllAwaited(all);
    } else if (action == u"arrange") {
        QList<Equipment> all = storedEquipment();
        const QHash<qint64, ValueMap> entries = indexById(content);
        for (Equipment &e : all) {
            const auto entry = entries.constFind(e.id);
            if (entry == entries.cend())
                continue;
            Equipment::Changes changes;
            if (entry->value("idx").isInt())
                changes.idx = entry->value("idx").toInt();
            const Value &parent = entry->value("parentId");
            if (parent.isInt())
                changes.parentId = parent.toInt();
            changes.isForceUpdate = true;
            e = e.copyWith(changes);
        }
        co_await EquipmentBox::putAllAwaited(all);
    } else {
        QList<Equipment> pushed;
        for (const Value &json : content.toList())
            pushed.append(withStoredQueue(m_box, equipmentOf(json, context)));
        co_await EquipmentBox::putAllAwaited(pushed);
    }
}

QCoro::Task<void> EquipmentBloc::onSyncGamme(const EquipmentSyncGammeEvent &event)
{
    try {
        const Equipment equipment = withStoredQueue(m_box, event.equipment);
        co_await m_box.putAwaited(MapKey(equipment.id), equipment);
        emitReplaced(equipment, StatusEnum::success);
    } catch (...) {
        logFailure("Storing an equipment's general data", std::current_exception());
        emitStatus(StatusEnum::error);
    }
}

} // namespace tarvik
