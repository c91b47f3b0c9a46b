/*
 * Fetches one board by its id in the path and reads the answer object into a Tableau, keeping no
 * copy for later calls.
 */
#include "repositories/tableau_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

QCoro::Task<Tableau> TableauRepository::getTableauById(qint64 tableauId)
{
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/v2/tableau/get/") + QString::number(tableauId));
    const ApiResponse response = co_await call;
    co_return Tableau::fromJson(answer::object(response.data));
}

} // namespace tarvik
