/*
 * Saves and lists log entries with one POST each, reading the answers into Log objects.
 */
#include "repositories/equipment_log_repository.h"

#include "repositories/answer_picks.h"

namespace tarvik {

QCoro::Task<Log> EquipmentLogRepository::saveLog(ValueMap log)
{
    const Value body = co_await call::post(m_api, QStringLiteral("/api/log/save"), std::move(log));
    co_return Log::fromJson(answer::object(body));
}

QCoro::Task<QList<Log>> EquipmentLogRepository::getLogs(qint64 equipmentId)
{
    // The request spells its key equipement_id, while the entries read below carry equipmentId;
    // the two are not interchangeable.
    ValueMap request{{"equipement_id", equipmentId}};
    const Value body
            = co_await call::post(m_api, QStringLiteral("/api/log/get"), std::move(request));
    co_return answer::readListWith<Log>(body, "equipmentId", equipmentId, &Log::fromJson);
}

} // namespace tarvik
