/*
 * Triggers the server's replay of changes and supplies the context for reading the pushed records.
 */
#include "repositories/mercure_repository.h"

#include "config/api_client.h"

namespace tarvik {

ReadContext MercureRepository::readContext() const
{
    return ReadContext::forServer(m_api.baseUrl());
}

QCoro::Task<Value> MercureRepository::startMercure(std::optional<qint64> lastUpdated)
{
    QString path = QStringLiteral("/api/mercure/dispatch");
    // Without a time the parameter is left out entirely; zero is still sent, as "?lastUpdated=0".
    if (lastUpdated)
        path += QStringLiteral("?lastUpdated=") + QString::number(*lastUpdated);
    QCoro::Task<ApiResponse> call = m_api.get(path);
    const ApiResponse response = co_await call;
    co_return response.data;
}

} // namespace tarvik
