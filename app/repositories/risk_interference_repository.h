#pragma once

// The risk lines of a co-activity risk element and the candidates it picks from: risks proposed
// by contractors, the risk-model tree and the equipment risk catalogue; adding, editing and
// deleting lines.

#include "core/value.h"
#include "models/risk/risk_interference.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

class ApiClient;

class RiskInterferenceRepository
{
public:
    explicit RiskInterferenceRepository(ApiClient &api) : m_api(api) { }
    // The lines of element `controlId`, each carrying `processId` whatever the server sent.
    QCoro::Task<QList<RiskInterference>>
    getProcessRiskInterferences(qint64 processId, qint64 controlId,
                                std::optional<qint64> tabId = std::nullopt);
    // `controlIds`: the elements of the earlier contractor steps; `tabIds`: the contractors
    // chosen there. Items without "id" are skipped.
    QCoro::Task<QList<RiskInterference>> getRiskPrestataire(qint64 processId,
                                                            QList<qint64> controlIds,
                                                            qint64 controlId, QList<qint64> tabIds);
    // The risk-model tree in pre-order (each node before its children), texts in `language`.
    // A node without "id" adds nothing itself; at the top level its subtree is skipped too.
    QCoro::Task<QList<RiskInterference>> getRiskModeles(QString language);
    // Items without "id" are skipped.
    QCoro::Task<QList<RiskInterference>> getRiskEquipments();
    // `body`: {"riskItems"}. The created lines.
    QCoro::Task<QList<RiskInterference>> addRisk(ValueMap body);
    // `body`: {"fileToDelete", "isRiskInterference", "risk_item"}. None for an empty answer.
    QCoro::Task<std::optional<RiskInterference>> updateRiskInterference(ValueMap body);
    QCoro::Task<void> deleteRiskInterference(qint64 riskId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
