/*
 * Keeps temporary journal entries beside the server's and drops a temporary one once a server
 * entry for the same equipment and process is stored. After a fetch the new entries go in first
 * and the cleanup follows, since the cleanup looks for the server entries in the box itself. The
 * same helper serves both removals, limited to one equipment after a fetch and unlimited in the
 * full sweep.
 */
#include "services/equipment/equipment_service.h"

#include "core/clock.h"
#include "models/equipment/equipment.h"
#include "repositories/equipment_log_repository.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"

#include <QSet>

namespace tarvik {

namespace {

using Entry = std::pair<MapKey, Log>;

// Copies the entries out with their keys, so that a caller can remove from the box while walking
// the list.
QList<Entry> storedEntries(const LogBox &logs)
{
    QList<Entry> out;
    const BoxView<Log> all = logs.getAll();
    for (const MapKey &key : all.keys()) {
        const std::optional<Log> log = logs.get(key);
        if (log)
            out.append({key, *log});
    }
    return out;
}

bool isTemporary(const Log &log)
{
    return log.isTemporary.value_or(false);
}

// Equipment and process of a server entry, as one key.
QString pairOf(const Log &log)
{
    // Equipment 5 and process 12 give "5:12"; a missing id reads as -1.
    return QString::number(log.equipmentId.value_or(-1)) + u':'
            + QString::number(log.processId.value_or(-1));
}

void removeSuperseded(LogBox &logs, const std::optional<qint64> &onlyEquipment)
{
    const QList<Entry> entries = storedEntries(logs);
    QSet<QString> onServer;
    for (const auto &[key, log] : entries) {
        // A server entry without a process is left out: its key, such as "5:-1", would otherwise
        // match every temporary entry of that equipment that has no process either.
        if (!isTemporary(log) && log.processId)
            onServer.insert(pairOf(log));
    }
    for (const auto &[key, log] : entries) {
        if (!isTemporary(log) || (onlyEquipment && log.equipmentId != onlyEquipment))
            continue;
        if (onServer.contains(pairOf(log)))
            logs.remove(key);
    }
}

} // namespace

std::optional<Log> EquipmentService::fakeDataEquipmentLog(const General &general, qint64 processId,
                                                          const Clock &clock, LogBox &logs,
                                                          const ProcessBox &processes)
{
    const std::optional<Process> process = processes.get(MapKey(processId));
    if (!process || !general.equipmentId)
        return std::nullopt;
    std::optional<QString> colour;
    bool known = false;
    for (const auto &[key, log] : storedEntries(logs)) {
        // The colour comes from the first stored entry found for the equipment. That entry may
        // have no colour, so a separate flag tells "entry found" from "colour present".
        if (log.equipmentId == general.equipmentId) {
            colour = log.color;
            known = true;
            break;
        }
    }
    if (!known)
        return std::nullopt;
    const QDateTime now = clock.now();
    Log entry;
    // An id of 40 at 1700000000000 ms gives 1700000000040.
    entry.id = general.id + now.toMSecsSinceEpoch();
    entry.nom = QString();
    bool isNumber = false;
    // A process number that is not a whole number leaves the entry's number unset by this method.
    const qint64 number = process->number.toLongLong(&isNumber);
    if (isNumber)
        entry.number = number;
    entry.color = colour;
    // Microseconds as the server writes them; the clock has milliseconds.
    entry.date = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("000");
    entry.equipmentId = general.equipmentId;
    entry.processId = processId;
    entry.status = process->lastStatus;
    entry.equipmentEtat = general.currentStatus;
    entry.isTemporary = true;
    // The id is far beyond 2^32 - 1, the highest id the store takes as a number, hence the key as
    // text.
    logs.put(MapKey(QString::number(entry.id)), entry);
    return entry;
}

QCoro::Task<void> EquipmentService::updateEquipmentLog(EquipmentLogRepository &logs,
                                                       qint64 equipmentId, LogBox &box)
{
    QCoro::Task<QList<Log>> fetch = logs.getLogs(equipmentId);
    const QList<Log> fetched = co_await fetch;
    box.addAll(fetched);
    removeSuperseded(box, equipmentId);
}

void EquipmentService::clearTempolateEquipmentLogs(LogBox &logs)
{
    removeSuperseded(logs, std::nullopt);
}

} // namespace tarvik
