/*
 * Posts log records to two endpoints, one for a single record and one for a queued entry. Both
 * methods move the map into the request and return the answer body uninterpreted.
 */
#include "repositories/log_repository.h"

#include "config/api_client.h"

namespace tarvik {

QCoro::Task<Value> LogRepository::createLog(ValueMap body)
{
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/logging/create"), Value(std::move(body)));
    const ApiResponse response = co_await call;
    co_return response.data;
}

QCoro::Task<Value> LogRepository::createBulkLog(ValueMap entry)
{
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/logging/bulk_create"), Value(std::move(entry)));
    const ApiResponse response = co_await call;
    co_return response.data;
}

} // namespace tarvik
