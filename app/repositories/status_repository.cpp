/*
 * Sends one GET with the company id at the end of the path and reads the answered list into Status
 * values, keeping nothing between calls.
 */
#include "repositories/status_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

QCoro::Task<QList<Status>> StatusRepository::getStatus(qint64 companyId)
{
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/mc/etat_manoeuvre_modele/get/")
                                              + QString::number(companyId));
    const ApiResponse response = co_await call;
    co_return answer::readList<Status>(response.data, &Status::fromJson);
}

} // namespace tarvik
