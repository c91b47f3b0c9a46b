#pragma once

// The audit log of user actions. Callers that hold no repository write it, so it needs no
// instance.

#include "core/value.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class LogRepository
{
public:
    LogRepository() = delete;

    // `body`: {"content": one log record}. Both give the answer as it came, null included.
    static QCoro::Task<Value> createLog(ValueMap body);
    // `entry`: one queued log entry of a process.
    static QCoro::Task<Value> createBulkLog(ValueMap entry);
};

} // namespace tarvik
