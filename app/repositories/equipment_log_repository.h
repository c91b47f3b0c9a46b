#pragma once

// The log of an equipment: which process used it and when.

#include "core/value.h"
#include "models/document/log.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class EquipmentLogRepository
{
public:
    // A new entry, or an update when `log` starts with its "id".
    static QCoro::Task<Log> saveLog(ValueMap log);
    // Each entry carries `equipmentId`, whatever the server said.
    static QCoro::Task<QList<Log>> getLogs(qint64 equipmentId);
};

} // namespace tarvik
