/*
 * Fetches the workflow list and turns any std::exception from the request or the reading into an
 * empty list, leaving a warning in the log.
 */
#include "repositories/workflow_repository.h"

#include "config/api_client.h"
#include "core/log.h"
#include "repositories/answer_shapes.h"

#include <QDebug>

namespace tarvik {

QCoro::Task<QList<Workflow>> WorkflowRepository::getWorkflows()
{
    try {
        QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/v3/workflow/get"));
        const ApiResponse response = co_await call;
        co_return answer::readList<Workflow>(response.data, &Workflow::fromJson);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Workflows unavailable:" << e.what();
    }
    // Reached only after a caught exception, since the try block returns on success.
    co_return QList<Workflow>();
}

} // namespace tarvik
