/*
 * Asks the server for boards, narrowed to one software only when an id is given, and turns the
 * answer into pages. With softwareId 7 the path ends in "?softwareId=7"; with none it has no
 * query.
 */
#include "repositories/page_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

QCoro::Task<QList<Page>> PageRepository::getPages(std::optional<qint64> softwareId)
{
    QString path = QStringLiteral("/api/v2/tableau/get_by_entreprise_logiciel");
    if (softwareId)
        path += QStringLiteral("?softwareId=") + QString::number(*softwareId);
    QCoro::Task<ApiResponse> call = m_api.get(path);
    const ApiResponse response = co_await call;
    if (response.status != 200)
        co_return QList<Page>();
    co_return answer::readList<Page>(response.data, &Page::fromJson);
}

} // namespace tarvik
