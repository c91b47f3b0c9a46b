#pragma once

// The audit log of user actions. Callers that hold no repository write it, so it needs no
// instance.

#include "core/value.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ApiClient;

class LogRepository
{
public:
    explicit LogRepository(ApiClient &api) : m_api(api) { }
    // `body`: {"content": one log record}. Both give the answer as it came, null included.
    QCoro::Task<Value> createLog(ValueMap body);
    // `entry`: one queued log entry of a process.
    QCoro::Task<Value> createBulkLog(ValueMap entry);

private:
    ApiClient &m_api;
};

} // namespace tarvik
