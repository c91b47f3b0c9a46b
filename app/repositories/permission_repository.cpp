/*
 * Fetches permission entries for one software with both arguments encoded into the query string.
 * The body is read only on status 200, so a caller can't tell another returned status from an
 * empty list.
 */
#include "repositories/permission_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

QCoro::Task<QList<Permission>> PermissionRepository::getPermissions(bool isEE, qint64 softwareId)
{
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/v2/permission/get?isEE=") + encodeQueryValue(isEE)
                        + QStringLiteral("&softwareId=") + encodeQueryValue(softwareId));
    const ApiResponse response = co_await call;
    if (response.status != 200)
        co_return QList<Permission>();
    co_return answer::readList<Permission>(response.data, &Permission::fromJson);
}

} // namespace tarvik
