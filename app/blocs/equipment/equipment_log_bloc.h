#pragma once

// `EquipmentLogBloc`: the journal of the equipment (or article) asked for last, from the store
// first, and the incidents recorded on it: a process created for the incident, then its entry.
// An incident needs the server: offline it ends in an error that says so, and nothing is
// reported as recorded.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/document/log.h"
#include "models/process/process.h"

#include <optional>

namespace tarvik {

class Clock;
class LogBox;
class EquipmentLogRepository;
class ProcessRepository;

struct EquipmentLogState
{
    QList<Log> data;
    std::optional<qint64> id;
    std::optional<Process> process;
    std::optional<qint64> equipmentId;
    std::optional<qint64> userId;
    bool isLoaded = false;
    std::optional<StatusEnum> status = StatusEnum::unknown;
    // The incident failed because the server could not be reached.
    bool offline = false;

    friend bool operator==(const EquipmentLogState &, const EquipmentLogState &) = default;
};

struct EquipmentLogGetEvent
{
    qint64 equipmentId = 0;
};

struct EquipmentLogCreateProcessEvent
{
    QString description;
    qint64 equipmentId = 0;
    qint64 modelId = 0;
    qint64 userId = 0;
    QString package; // not used here
    QString color;
    std::optional<qint64> processId;
    bool isExistingProcess = false;
};

class EquipmentLogBloc : public StateHolder<EquipmentLogState>
{
public:
    // All must outlive the holder.
    EquipmentLogBloc(EquipmentLogRepository &logs, ProcessRepository &processes, LogBox &box,
                     const Clock &clock);

private:
    QCoro::Task<void> onGet(const EquipmentLogGetEvent &event);
    QCoro::Task<void> onCreate(const EquipmentLogCreateProcessEvent &event);

    QList<Log> storedOf(qint64 equipmentId) const;

    EquipmentLogRepository &m_logs;
    ProcessRepository &m_processes;
    LogBox &m_box;
    const Clock &m_clock;
    quint64 m_loads = 0;
};

} // namespace tarvik
