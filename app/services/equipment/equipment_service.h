#pragma once

// The equipment journal as routine pointing keeps it: the server's entries reloaded once an
// equipment's state reached the server, and temporary entries while the server is out of reach,
// so that the journal shows the pointing at once. The journal holder reads the same box.

#include "models/document/log.h"

#include <QCoroTask>

#include <optional>

namespace tarvik {

class Clock;
class EquipmentLogRepository;
class LogBox;
class ProcessBox;
struct General;

class EquipmentService
{
public:
    EquipmentService() = delete;

    // A temporary entry of the equipment for the process stored in `processes`, kept in `logs`
    // under its id as text. None (nothing written) when the process is not stored, or the
    // equipment has no stored entry yet: the journal asks the server only for an equipment
    // without one, and a lone temporary entry would hide the server's history for good.
    static std::optional<Log> fakeDataEquipmentLog(const General &general, qint64 processId,
                                                   const Clock &clock, LogBox &logs,
                                                   const ProcessBox &processes);
    // Fetches the equipment's entries and stores them in `box` under their ids; the temporary
    // entries they stand for leave. Failures are the caller's. `box` must outlive the call.
    static QCoro::Task<void> updateEquipmentLog(EquipmentLogRepository &logs, qint64 equipmentId,
                                                LogBox &box);
    // Removes every temporary entry for which `logs` holds an entry of the server for the same
    // equipment and process. Entries still waiting for the server stay.
    static void clearTempolateEquipmentLogs(LogBox &logs);
};

} // namespace tarvik
