#pragma once

// The company's risks and the risks of one equipment.

#include "models/risk/risk.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class RiskRepository
{
public:
    // Both skip the items that have no "id".
    QCoro::Task<QList<Risk>> getRisks();
    QCoro::Task<QList<Risk>> getRisksByEquipment(qint64 equipmentId);
};

} // namespace tarvik
