#pragma once

// Asks the server to replay its recent changes on the real-time hub.

#include "core/value.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarvik {

class ApiClient;

class MercureRepository
{
public:
    explicit MercureRepository(ApiClient &api) : m_api(api) { }
    // `lastUpdated`: the last replay, in milliseconds since the epoch. The answer is handed back
    // as it came: the changes themselves arrive on the hub.
    QCoro::Task<Value> startMercure(std::optional<qint64> lastUpdated = std::nullopt);

private:
    ApiClient &m_api;
};

} // namespace tarvik
