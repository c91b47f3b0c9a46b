#pragma once

// Asks the server to replay its recent changes on the real-time hub.

#include "core/value.h"
#include "models/equipment/asset_fields.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarvik {

class ApiClient;

class MercureRepository
{
public:
    explicit MercureRepository(ApiClient &api) : m_api(api) { }
    // What reading the records this server pushes needs: its address, for the files' addresses.
    ReadContext readContext() const;
    // `lastUpdated`: the last replay, in milliseconds since the epoch. The answer is handed back
    // as it came: the changes themselves arrive on the hub.
    QCoro::Task<Value> startMercure(std::optional<qint64> lastUpdated = std::nullopt);

private:
    ApiClient &m_api;
};

} // namespace tarvik
