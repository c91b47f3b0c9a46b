/*
 * Fetches data boards and their rows through the ApiClient; each method awaits one GET and reads
 * its answer into model objects.
 */
#include "repositories/data_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

QCoro::Task<QList<Data>> DataRepository::getData()
{
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/v2/data/get_by_entreprise"));
    const ApiResponse response = co_await call;
    co_return answer::readList<Data>(response.data, &Data::fromJson);
}

QCoro::Task<DataQuery> DataRepository::getDataQuery(qint64 dataId, qint64 offset)
{
    // Each arg fills the lowest marker left, so the calls must keep this order: dataId 7 and
    // offset 50 give /api/v2/data/7/query_paging?offset=50&perPage=50.
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/v2/data/%1/query_paging?offset=%2&perPage=%3")
                                .arg(dataId)
                                .arg(offset)
                                .arg(kPageSize));
    const ApiResponse response = co_await call;
    co_return DataQuery::fromJson(answer::object(response.data));
}

} // namespace tarvik
