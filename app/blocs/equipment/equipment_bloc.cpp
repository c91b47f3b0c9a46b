/*
 * Serves the equipment list from the box, fetching it when no stored equipment is free of queued
 * edits, and takes edits, pushed changes and synced records as events. An edit goes straight to
 * the server or joins the queue kept in its record's actions, which the replay later works through
 * with sendQueued, renameQueuedProcess and dropQueued. Those three and onPut take the equipment's
 * lock from m_locks, read the record again under it and write before releasing it. Records are
 * stored before the state that shows them is emitted, and each new state carries over the parts it
 * does not change.
 */
#include "blocs/equipment/equipment_bloc.h"

#include "blocs/equipment/equipment_failures.h"
#include "blocs/equipment/equipment_log.h"
#include "core/clock.h"
#include "core/log.h"
#include "repositories/answer_shapes.h"
#include "repositories/equipment_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"

#include <algorithm>
#include <stdexcept>

namespace tarvik {

namespace {

// A bare integer id, as a pushed removal carries, gives false here; onRefresh tests for that
// first.
bool hasEquipmentContent(const Value &content)
{
    return (content.isList() && !content.toList().isEmpty())
            || (content.isMap() && !content.toMap().isEmpty());
}

Equipment equipmentOf(const Value &json, const ReadContext &context)
{
    return Equipment::fromJson(answer::object(json), context);
}

// A record without actions gives an empty list, so callers can test and append without looking at
// actions themselves.
ValueList queueOf(const Equipment &e)
{
    return e.actions ? e.actions->values() : ValueList();
}

// What is left of the queue stored now once `sent` is off it: what was queued after. A queue
// rewritten meanwhile stays whole.
ValueList leftAfter(const ValueList &now, const ValueList &sent)
{
    // A shorter queue cannot begin with the whole of `sent`, and the loop below relies on `now`
    // being at least as long.
    if (now.size() < sent.size())
        return now;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        // Entries are compared by value from the front, so a queue whose process id was renamed
        // after `sent` was read no longer matches and is kept.
        if (now.at(i) != sent.at(i))
            return now;
    }
    // With now [a, b, c] and sent [a, b] this leaves [c]; with now [a, x, c] the second entry
    // differs and all three stay. An empty `sent` removes nothing.
    return now.mid(sent.size());
}

// An edit made in the form of a process created offline names the process's local id until the
// replay has created it.
bool namesProcessToCreate(const Value &action)
{
    // A local id is recognised by the entry still stored under it in the creation box, not by its
    // form. An edit without an integer process is not looked up at all.
    const Value &process = action["process"];
    return process.isInt()
            && offline::OfflineQueue(offline::kCreationBox).get(MapKey(process.toInt()));
}

// The entries of a pushed list by their "id".
QHash<qint64, ValueMap> indexById(const Value &entries)
{
    // Entries that are not maps or have no integer id are skipped. When an id comes twice, the
    // later entry replaces the earlier one.
    QHash<qint64, ValueMap> byId;
    for (const Value &entry : entries.toList()) {
        if (entry.isMap() && entry["id"].isInt())
            byId.insert(entry["id"].toInt(), entry.toMap());
    }
    return byId;
}

} // namespace

EquipmentBloc::EquipmentBloc(EquipmentRepository &repository, EquipmentBox &box, const Clock &clock,
                             std::function<void()> requestReplay)
    : m_repository(repository), m_box(box), m_clock(clock),
      m_requestReplay(std::move(requestReplay))
{
    setPublicationLog(lcLogicEquipment(), "EquipmentBloc");
    on<EquipmentGetEvent>(&EquipmentBloc::onGet);
    on<PutEquipmentActionEvent>(&EquipmentBloc::onPut);
    // Pushed changes are stored in the order they came.
    on<EquipmentRefreshEvent>(&EquipmentBloc::onRefresh, Processing::Sequential);
    on<EquipmentSyncGammeEvent>(&EquipmentBloc::onSyncGamme);
}

EquipmentBloc::~EquipmentBloc() = default;

QList<Equipment> EquipmentBloc::storedEquipment() const
{
    QList<Equipment> out;
    for (const Equipment &e : m_box.getAll().values()) {
        // One box holds both kinds of record: a record without a type is an equipment, one with a
        // type an article.
        if (!e.type)
            out.append(e);
    }
    return out;
}

std::optional<Equipment> EquipmentBloc::storedArticle(qint64 id) const
{
    std::optional<Equipment> stored = m_box.get(MapKey(id));
    // The id of an equipment gives none, just as an id that is not stored does.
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

QList<ArticleFamily> EquipmentBloc::storedArticleFamilies() const
{
    return ArticleFamilyBox(m_box.store()).getAll().values();
}

QList<Associated> EquipmentBloc::associatedRoutinesOf(const Equipment &equipment) const
{
    return associatedRoutinesFor(equipment, AssociatedBox(m_box.store()));
}

std::shared_ptr<AsyncLock> EquipmentBloc::lockOf(qint64 id)
{
    // The reference lets a new lock land in the map, where operator[] has just put a null pointer
    // for an unknown id. Entries stay for the holder's life: erasing one while a coroutine waits
    // on it would let a second lock be made for the same equipment. Callers keep their own shared
    // pointer, because a later insertion may move the map's.
    std::shared_ptr<AsyncLock> &lock = m_locks[id];
    if (!lock)
        lock = std::make_shared<AsyncLock>();
    return lock;
}

void EquipmentBloc::emitReplaced(const Equipment &equipment, StatusEnum status)
{
    EquipmentState next{status, state().data, state().edit};
    // Stops at the first match. A record that is not in the list, such as an article, is not
    // added; then only the status changes.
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
    emitState({status, state().data, state().edit});
}

void EquipmentBloc::emitEdit(EquipmentEditOutcome edit, StatusEnum status)
{
    // Overwrites any count the caller set. Two refusals of the same edit for the same reason get 4
    // and 5, say, so their states differ under the defaulted operator==.
    edit.count = ++m_edits;
    emitState({status, state().data, std::move(edit)});
}

QCoro::Task<void> EquipmentBloc::storeQueue(Equipment equipment, ValueList queue)
{
    // The given queue replaces the one `equipment` came with, so a server's answer can be stored
    // with what is left to send. The callers hold the equipment's lock here.
    equipment.actions = TypedList<Value>::fromValues(std::move(queue));
    const MapKey key(equipment.id);
    // Awaited before the state is emitted: a write that throws leaves the shown list as it was.
    co_await m_box.putWithQueueAwaited(key, equipment);
    emitReplaced(equipment, StatusEnum::success);
}

QCoro::Task<void> EquipmentBloc::onGet(const EquipmentGetEvent &)
{
    std::exception_ptr failure;
    // Declared outside the try so that the offline branch can still show what was read before the
    // fetch.
    QList<Equipment> stored;
    try {
        stored = storedEquipment();
        // Records that all hold queued edits are what a logout kept, not a loaded list.
        const bool loaded = std::any_of(stored.cbegin(), stored.cend(), [](const Equipment &e) {
            return !EquipmentBox::hasQueue(e);
        });
        // Two records that both hold edits lead to a fetch; a third without any makes the list
        // count as loaded. An empty list also leads to a fetch.
        if (loaded) {
            emitState({StatusEnum::success, stored, state().edit});
            co_return;
        }
        const QList<Equipment> fetched = co_await m_repository.getEquipments();
        m_box.addAll(fetched);
        emitState({StatusEnum::success, fetched, state().edit});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (classifyFailure(failure) == EquipmentFailure::offline) {
        // A loaded list has already returned above, so `stored` is empty or holds just records
        // with queued edits.
        emitState({StatusEnum::success, stored, state().edit});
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
    EquipmentEditOutcome edit;
    edit.equipmentId = id;
    edit.key = event.action->key();
    bool joined = false;
    std::exception_ptr failure;
    try {
        // Held until this edit's copy is stored, so the next edit of the equipment, or a send of
        // its queue, starts from it.
        const std::shared_ptr<AsyncLock> lock = lockOf(id);
        // The guard is declared after the shared pointer and so is destroyed before it, while the
        // lock still exists.
        const AsyncLock::Guard guard = co_await lock->lock();
        // The event's copy gives only the id. The record is read under the lock, since an earlier
        // edit may have changed it or its queue while this one waited.
        const std::optional<Equipment> stored = m_box.get(MapKey(id));
        if (!stored) {
            qCWarning(lcLogicEquipment) << "Edit of equipment" << id << "dropped: not stored";
            co_return;
        }
        const StatusBox statuses(m_box.store());
        const AssociatedBox associated(m_box.store());
        const EquipmentLookups lookups{statuses, associated};
        // Built once, with one reading of the clock; the same value is sent or queued, so a later
        // replay sends what a first try would have sent.
        const Value action(event.action->toJson(m_clock.nowMs(), lookups));
        ValueList queue = queueOf(*stored);
        // Behind queued edits it keeps its turn, and a process's local id must not go out: it
        // joins the queue, for the replay to send.
        if (!queue.isEmpty() || namesProcessToCreate(action)) {
            queue.append(action);
            // The edit is applied to the stored record, on top of those queued before it, so the
            // list shows it before the server has it.
            co_await storeQueue(event.action->apply(*stored, lookups), std::move(queue));
            joined = true;
            edit.result = EquipmentEditResult::kept;
        } else {
            ValueList actions;
            // A copy goes into the request, which leaves `action` usable for the queue if the send
            // fails.
            actions.append(action);
            std::optional<offline::WorkOutcome> failed;
            Equipment answer;
            try {
                answer = co_await m_repository.updateWithActions(*stored, std::move(actions));
            } catch (...) {
                // Turned into an outcome and dealt with after the handler: co_await is not allowed
                // inside a catch block, and keeping the edit has to await the store.
                failed = offline::WorkOutcome::ofFailure(std::current_exception());
            }
            // Storing this answer would put another equipment's data under this id, so it counts
            // as not taken and the edit is queued.
            if (!failed && answer.id != id)
                failed = offline::WorkOutcome::kept(QStringLiteral("answer of another equipment"));
            if (!failed) {
                co_await m_box.putAwaited(MapKey(id), answer);
                emitReplaced(answer, StatusEnum::success);
                edit.result = EquipmentEditResult::sent;
            } else if (failed->result == offline::WorkResult::refused) {
                qCWarning(lcLogicEquipment).noquote()
                        << "Edit of equipment" << id << "refused (status" << failed->status
                        << "):" << failed->reason;
                // Nothing is written on this path: the stored record stays as it was before the
                // edit, and the reason travels in the outcome.
                edit.result = EquipmentEditResult::refused;
                edit.reason = failed->reason;
            } else {
                // Not taken (not reached, 5xx, an answer that is not the equipment): kept as
                // offline, onto the copy stored now.
                qCInfo(lcLogicEquipment).noquote()
                        << "Edit of equipment" << id << "kept on the device:" << failed->reason;
                // A pushed change may have replaced or removed the record while the send was
                // awaited. Building on `stored` would undo it.
                const std::optional<Equipment> now = m_box.get(MapKey(id));
                // The throw ends in the outer catch, so the edit is reported as an error and the
                // removed record is not created again.
                if (!now)
                    throw std::runtime_error("the equipment was removed meanwhile");
                queue = queueOf(*now);
                queue.append(action);
                co_await storeQueue(event.action->apply(*now, lookups), std::move(queue));
                edit.result = EquipmentEditResult::kept;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the status changes here: the outcome and count of the previous edit stay in the state.
    if (failure) {
        logFailure("Editing an equipment", failure);
        emitStatus(StatusEnum::error);
        co_return;
    }
    // Read before the next call, which moves `edit` away; the order in which arguments are
    // evaluated is not fixed.
    const bool refused = edit.result == EquipmentEditResult::refused;
    emitEdit(std::move(edit), refused ? StatusEnum::error : StatusEnum::success);
    // Asked after the lock is released, which sendQueued needs, and after the outcome is shown. An
    // edit kept after a failed send does not ask, so this handler does not cause an immediate
    // second try.
    if (joined && m_requestReplay)
        m_requestReplay();
}

QCoro::Task<offline::WorkOutcome> EquipmentBloc::sendQueued(qint64 id)
{
    const std::shared_ptr<AsyncLock> lock = lockOf(id);
    const AsyncLock::Guard guard = co_await lock->lock();
    const std::optional<Equipment> stored = m_box.get(MapKey(id));
    // The replay read its entry earlier, and the queue may have been emptied since. Then there is
    // nothing to send and no request is made.
    if (!stored || !EquipmentBox::hasQueue(*stored))
        co_return offline::WorkOutcome::gone();
    // Remembers exactly what the request carries, for comparison with the queue found after the
    // answer.
    const ValueList sent = queueOf(*stored);
    Equipment answer;
    try {
        answer = co_await m_repository.updateWithActions(*stored, sent);
    } catch (...) {
        // Returning here leaves the record and its queue as they were, for a later run.
        co_return offline::WorkOutcome::ofFailure(std::current_exception());
    }
    if (answer.id != id)
        co_return offline::WorkOutcome::kept(QStringLiteral("answer of another equipment"));
    // Removed meanwhile (a pushed removal): not brought back.
    const std::optional<Equipment> now = m_box.get(MapKey(id));
    if (now) {
        // When the queue has not changed since the send, nothing is left and the answer is stored
        // with an empty queue.
        ValueList left = leftAfter(queueOf(*now), sent);
        co_await storeQueue(std::move(answer), std::move(left));
    }
    // Also the outcome when the record was removed meanwhile: the server has taken the edits, so
    // there is nothing to repeat.
    co_return offline::WorkOutcome::sent();
}

QCoro::Task<void> EquipmentBloc::renameQueuedProcess(qint64 local, qint64 server)
{
    const Value localId(local);
    const auto names = [&localId](const Equipment &e) {
        // Relies on forEachQueued passing records that have actions; the dereference has no test
        // of its own.
        for (const Value &a : e.actions->values()) {
            if (a["process"] == localId)
                return true;
        }
        return false;
    };
    // The ids are collected first and the records rewritten afterwards, because each rewrite
    // awaits and writes to the box being walked.
    QList<qint64> ids;
    m_box.forEachQueued([&](const MapKey &key, const Equipment &e) {
        if (key.isInt() && names(e))
            ids.append(key.toInt());
    });
    for (const qint64 id : std::as_const(ids)) {
        const std::shared_ptr<AsyncLock> lock = lockOf(id);
        const AsyncLock::Guard guard = co_await lock->lock();
        // Between the walk and this turn the queue may have been sent or dropped, so the record is
        // read again under its lock.
        std::optional<Equipment> stored = m_box.get(MapKey(id));
        if (!stored || !EquipmentBox::hasQueue(*stored))
            continue;
        ValueList queue = queueOf(*stored);
        for (Value &a : queue) {
            // Edits of other processes keep their id: with local 7 and server 4012, a queue made
            // in processes 7 and 3 then names 4012 and 3.
            if (a["process"] == localId)
                a.map().insert(MapKey(QStringLiteral("process")), Value(server));
        }
        stored->actions = TypedList<Value>::fromValues(std::move(queue));
        // Unlike storeQueue this emits no state; only ids inside the queue have changed.
        co_await m_box.putWithQueueAwaited(MapKey(id), *stored);
    }
}

QCoro::Task<void> EquipmentBloc::dropQueued(qint64 id, ValueList given)
{
    const std::shared_ptr<AsyncLock> lock = lockOf(id);
    const AsyncLock::Guard guard = co_await lock->lock();
    const std::optional<Equipment> stored = m_box.get(MapKey(id));
    if (!stored || !EquipmentBox::hasQueue(*stored))
        co_return;
    // `given` is the queue as the caller read it. If the stored queue no longer begins with it,
    // leftAfter returns that queue whole and nothing is dropped.
    ValueList left = leftAfter(queueOf(*stored), given);
    co_await storeQueue(*stored, std::move(left));
}

QCoro::Task<void> EquipmentBloc::onRefresh(const EquipmentRefreshEvent &event)
{
    const ValueMap &message = event.message;
    if (message.isEmpty())
        co_return;
    const Value content = message.value("content");
    // An integer passes because a removal may name just the id.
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
    // Goes through onGet, so the list shown is what the box now holds. If the change removed the
    // last loaded equipment, onGet fetches the list again.
    add(EquipmentGetEvent{});
}

// The message is taken by value, so the coroutine owns it across its awaits.
QCoro::Task<void> EquipmentBloc::storeChange(ValueMap message)
{
    const Value &actionValue = message.value("action");
    // An action that is missing or not text matches none of the names below and ends in the last
    // branch.
    const QString action = actionValue.isText() ? actionValue.toText() : QString();
    const Value content = message.value("content");
    const ReadContext context = m_repository.readContext();
    if (action == u"add" || action == u"update") {
        const Equipment pushed = equipmentOf(content, context);
        // The pushed object serves only for its id; the full record comes from the server. A fetch
        // that fails throws before anything is written.
        const Equipment fetched = co_await m_repository.getEquipmentById(pushed.id);
        co_await m_box.putAwaited(MapKey(fetched.id), fetched);
    } else if (action == u"remove") {
        // A list or map gets past the test in onRefresh but names no id here, so it removes
        // nothing.
        if (content.isInt())
            m_box.remove(MapKey(content.toInt()));
    } else if (action == u"duplicate") {
        QList<Equipment> all = storedEquipment();
        for (const Value &json : content["equipments"].toList())
            all.append(equipmentOf(json, context));
        // Looked up after the new copies have joined `all`, so an entry can renumber a stored
        // equipment or a copy.
        const QHash<qint64, ValueMap> updated = indexById(content["updated"]);
        for (Equipment &e : all) {
            const auto entry = updated.constFind(e.id);
            // With ids 1 and 2 stored, copy 3 pushed and an updated entry giving 2 the idx 5, only
            // equipment 2 changes its idx.
            if (entry != updated.cend() && entry->value("idx").isInt())
                e.idx = entry->value("idx").toInt();
        }
        co_await m_box.putAllAwaited(all);
    } else if (action == u"arrange") {
        QList<Equipment> all = storedEquipment();
        const QHash<qint64, ValueMap> entries = indexById(content);
        for (Equipment &e : all) {
            const auto entry = entries.constFind(e.id);
            // An equipment the message does not name is written back unchanged.
            if (entry == entries.cend())
                continue;
            Equipment::Changes changes;
            if (entry->value("idx").isInt())
                changes.idx = entry->value("idx").toInt();
            // A parentId that is missing or not an integer leaves changes.parentId unset;
            // isForceUpdate is set in both cases.
            const Value &parent = entry->value("parentId");
            if (parent.isInt())
                changes.parentId = parent.toInt();
            changes.isForceUpdate = true;
            e = e.copyWith(changes);
        }
        co_await m_box.putAllAwaited(all);
    } else {
        QList<Equipment> pushed;
        // Here the pushed objects are stored as they came, without the fetch that add and update
        // make.
        for (const Value &json : content.toList())
            pushed.append(equipmentOf(json, context));
        co_await m_box.putAllAwaited(pushed);
    }
}

QCoro::Task<void> EquipmentBloc::onSyncGamme(const EquipmentSyncGammeEvent &event)
{
    try {
        // The write comes first: if it throws, the list keeps the previous record and only the
        // status turns to error.
        co_await m_box.putAwaited(MapKey(event.equipment.id), event.equipment);
        emitReplaced(event.equipment, StatusEnum::success);
    } catch (...) {
        logFailure("Storing an equipment's general data", std::current_exception());
        emitStatus(StatusEnum::error);
    }
}

} // namespace tarvik
