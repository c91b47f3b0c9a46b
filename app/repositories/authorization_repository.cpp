/*
 * Asks the server for authorization schemas with one GET and reads the answer's data into a list.
 */
#include "repositories/authorization_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

QCoro::Task<QList<AuthorizationSchema>>
AuthorizationRepository::getAuthorizationSchemas(std::optional<qint64> workflowId)
{
    ValueMap query;
    // Tests presence, not value: an id of 0 is still sent, while none leaves the key out.
    if (workflowId)
        query.insert("workflowId", *workflowId);
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/v2/authorization-schemas"), std::move(query));
    const ApiResponse response = co_await call;
    co_return answer::readList<AuthorizationSchema>(response.data, &AuthorizationSchema::fromJson);
}

} // namespace tarvik
