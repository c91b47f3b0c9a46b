#pragma once

// The company's risks and the risks of one equipment.

#include "models/risk/risk.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class ApiClient;

class RiskRepository
{
public:
    explicit RiskRepository(ApiClient &api) : m_api(api) { }
    // Both skip the items that have no "id".
    QCoro::Task<QList<Risk>> getRisks();
    QCoro::Task<QList<Risk>> getRisksByEquipment(qint64 equipmentId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
