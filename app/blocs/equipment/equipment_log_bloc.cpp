/*
 * Shows the journal of one equipment and records incidents on it. Loading takes the box's entries
 * if there are some, else asks the server and stores the answer. Recording creates a process first
 * unless the event names an existing one, then saves a journal entry that refers to it and puts
 * that entry in the box and in the shown list. Both paths build a fresh state for each emission,
 * so a field that must survive has to be copied from the current state.
 */
#include "blocs/equipment/equipment_log_bloc.h"

#include "blocs/equipment/equipment_failures.h"
#include "blocs/equipment/equipment_log.h"
#include "core/clock.h"
#include "repositories/equipment_log_repository.h"
#include "repositories/process_repository.h"
#include "storages/asset_boxes.h"

namespace tarvik {

EquipmentLogBloc::EquipmentLogBloc(EquipmentLogRepository &logs, ProcessRepository &processes,
                                   LogBox &box, const Clock &clock)
    : m_logs(logs), m_processes(processes), m_box(box), m_clock(clock)
{
    setPublicationLog(lcLogicEquipment(), "EquipmentLogBloc");
    on<EquipmentLogGetEvent>(&EquipmentLogBloc::onGet);
    on<EquipmentLogCreateProcessEvent>(&EquipmentLogBloc::onCreate);
}

// Goes through the whole box on each call and keeps the entries whose equipmentId matches; no
// match gives an empty list.
QList<Log> EquipmentLogBloc::storedOf(qint64 equipmentId) const
{
    QList<Log> out;
    for (const Log &log : m_box.getAll().values()) {
        if (log.equipmentId == equipmentId)
            out.append(log);
    }
    return out;
}

QCoro::Task<void> EquipmentLogBloc::onGet(const EquipmentLogGetEvent &event)
{
    const quint64 load = ++m_loads;
    // Every field the emission does not name is cleared, the created process included.
    const auto publish = [this](QList<Log> data, StatusEnum status, bool loaded) {
        EquipmentLogState next;
        next.data = std::move(data);
        next.isLoaded = loaded;
        next.status = status;
        emitState(std::move(next));
    };
    // Empties the list at once but keeps isLoaded, so a reload after a first success still counts
    // as loaded while it waits.
    publish({}, StatusEnum::loading, state().isLoaded);
    std::exception_ptr failure;
    QList<Log> stored;
    try {
        stored = storedOf(event.equipmentId);
        if (!stored.isEmpty()) {
            publish(stored, StatusEnum::success, true);
            co_return;
        }
        const QList<Log> fetched = co_await m_logs.getLogs(event.equipmentId);
        m_box.addAll(fetched);
        // A later load owns the journal now.
        if (load == m_loads)
            publish(fetched, StatusEnum::success, true);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // An overtaken load ends silently: its failure is neither logged nor shown, as the newer load
    // decides the state.
    if (load != m_loads)
        co_return;
    if (classifyFailure(failure) == EquipmentFailure::offline) {
        publish(stored, StatusEnum::success, true);
        co_return;
    }
    logFailure("Loading an equipment's journal", failure);
    EquipmentLogState next;
    // Usually the empty list published at the start, unless onCreate added an entry while this
    // load was waiting.
    next.data = state().data;
    next.isLoaded = state().isLoaded;
    next.status = StatusEnum::error;
    emitState(std::move(next));
}

QCoro::Task<void> EquipmentLogBloc::onCreate(const EquipmentLogCreateProcessEvent &event)
{
    {
        // Keeps the journal visible during the requests, while the id, process and offline flag of
        // an earlier incident fall back to their defaults.
        EquipmentLogState next;
        next.data = state().data;
        next.isLoaded = state().isLoaded;
        next.userId = event.userId;
        next.status = StatusEnum::loading;
        emitState(std::move(next));
    }
    std::exception_ptr failure;
    try {
        std::optional<Process> created;
        std::optional<qint64> processId = event.processId;
        // With an existing process no creation request is sent, and the event's processId goes
        // into the entry as it is, even when it is none.
        if (!event.isExistingProcess) {
            ValueMap defaults;
            defaults.insert(MapKey(QStringLiteral("equipmentId")), Value(event.equipmentId));
            ValueMap process;
            process.insert(MapKey(QStringLiteral("description")), Value(event.description));
            process.insert(MapKey(QStringLiteral("processModeleId")), Value(event.modelId));
            process.insert(MapKey(QStringLiteral("color")), Value(event.color));
            process.insert(MapKey(QStringLiteral("niveau")), Value(qint64(0)));
            process.insert(MapKey(QStringLiteral("idx")), Value(qint64(0)));
            process.insert(MapKey(QStringLiteral("tableauId")), Value(qint64(-1)));
            ValueMap body;
            body.insert(MapKey(QStringLiteral("defaultValue")), Value(std::move(defaults)));
            body.insert(MapKey(QStringLiteral("new_process")), Value(std::move(process)));
            created = co_await m_processes.createProcess(std::move(body));
            // The entry needs the id the server gave, so the process must be created before the
            // entry is saved. If no process comes back, the entry is sent with a null process_id.
            processId = created ? std::optional<qint64>(created->id) : std::nullopt;
        }
        ValueMap entry;
        entry.insert(MapKey(QStringLiteral("equipement_id")), Value(event.equipmentId));
        entry.insert(MapKey(QStringLiteral("process_id")), processId ? Value(*processId) : Value());
        entry.insert(MapKey(QStringLiteral("user_id")), Value(event.userId));
        // The text carries no time zone, only the date and time as the injected clock gives them.
        entry.insert(MapKey(QStringLiteral("valid_time")),
                     Value(m_clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        const Log saved = (co_await m_logs.saveLog(std::move(entry))).copyWidth(event.equipmentId);
        m_box.add(saved);
        // Taken after the requests, not before, so that changes made to the list meanwhile are
        // kept.
        QList<Log> data = state().data;
        bool replaced = false;
        // An entry with the same id is replaced where it stands, else the new one goes first: with
        // ids 7 and 5, saving 9 gives 9, 7, 5, while saving 5 keeps the order 7, 5.
        for (Log &log : data) {
            if (log.id == saved.id) {
                log = saved;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            data.prepend(saved);
        EquipmentLogState next;
        next.data = std::move(data);
        next.isLoaded = state().isLoaded;
        next.id = saved.id;
        // Stays none when the incident was attached to an existing process, since only a process
        // created here is reported.
        next.process = created;
        next.equipmentId = event.equipmentId;
        next.userId = event.userId;
        next.status = StatusEnum::success;
        emitState(std::move(next));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("Recording an incident", failure);
    EquipmentLogState next;
    next.data = state().data;
    next.isLoaded = state().isLoaded;
    next.equipmentId = event.equipmentId;
    next.userId = event.userId;
    next.status = StatusEnum::error;
    // Lets the view tell an unreachable server from other failures; in both cases the journal
    // shown before is kept.
    next.offline = classifyFailure(failure) == EquipmentFailure::offline;
    emitState(std::move(next));
}

} // namespace tarvik
