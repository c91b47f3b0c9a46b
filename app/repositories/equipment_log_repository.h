#pragma once

// The log of an equipment: which process used it and when.

#include "core/value.h"
#include "models/document/log.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class ApiClient;

class EquipmentLogRepository
{
public:
    explicit EquipmentLogRepository(ApiClient &api) : m_api(api) { }
    // A new entry, or an update when `log` starts with its "id".
    QCoro::Task<Log> saveLog(ValueMap log);
    // Each entry carries `equipmentId`, whatever the server said.
    QCoro::Task<QList<Log>> getLogs(qint64 equipmentId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
