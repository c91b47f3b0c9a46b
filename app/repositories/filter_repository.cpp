/*
 * Fetches the filter groups of one board: the board id travels as a query parameter, and the rows
 * of the answer are read into ProcessFilterGroup objects.
 */
#include "repositories/filter_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

QCoro::Task<QList<ProcessFilterGroup>> FilterRepository::getFilters(qint64 tableauId)
{
    ValueMap query{{"tableauId", tableauId}};
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/v2/filtre/get"), std::move(query));
    const ApiResponse response = co_await call;
    co_return answer::readList<ProcessFilterGroup>(response.data, &ProcessFilterGroup::fromJson);
}

} // namespace tarvik
