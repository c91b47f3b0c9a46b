/*
 * Fetches the entries of one article and sets the requested article id on them while reading.
 */
#include "repositories/saisie_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

QCoro::Task<QList<Saisie>> SaisieRepository::getSaisiesReservations(qint64 articleId)
{
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/v2/saisie/get_saisies_reservations/")
                        + QString::number(articleId) + QStringLiteral("?is_article_v2=true"));
    const ApiResponse response = co_await call;
    // Takes each item by value so that it can be changed before reading. For article 12, an item
    // with another articleID or none reads as 12.
    co_return answer::readList<Saisie>(response.data, [articleId](ValueMap item) {
        item.insert("articleID", articleId);
        return Saisie::fromJson(item);
    });
}

} // namespace tarvik
