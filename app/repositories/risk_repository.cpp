/*
 * Sends a GET for the whole risk list or for the risks of one equipment. Both answers go through
 * the same reader, so they follow the same rules.
 */
#include "repositories/risk_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

namespace {

// The id is checked before Risk::fromJson runs, so a missing or null id costs that one item and
// the others keep their order. An empty list gives an empty result.
QList<Risk> readRisks(const Value &body)
{
    QList<Risk> out;
    for (const Value &item : answer::list(body)) {
        const ValueMap &risk = answer::object(item);
        if (!risk.value("id").isNull())
            out.append(Risk::fromJson(risk));
    }
    return out;
}

} // namespace

QCoro::Task<QList<Risk>> RiskRepository::getRisks()
{
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/v2/risk/get"));
    const ApiResponse response = co_await call;
    co_return readRisks(response.data);
}

QCoro::Task<QList<Risk>> RiskRepository::getRisksByEquipment(qint64 equipmentId)
{
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/equipment/setting/get-all-propriete/")
                        + QString::number(equipmentId) + QStringLiteral("/Risques"));
    const ApiResponse response = co_await call;
    co_return readRisks(response.data);
}

} // namespace tarvik
