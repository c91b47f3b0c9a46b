/*
 * Three independent repositories that each send one request and read a list from the answer. The
 * stock request is a POST with the id in its body, the other two are GETs without parameters.
 */
#include "repositories/stock_repositories.h"

#include "repositories/answer_picks.h"

namespace tarvik {

QCoro::Task<QList<Stock>> StockRepository::getEquipementStock(qint64 equipmentId)
{
    ValueMap request{{"equipement_id", equipmentId}};
    const Value body = co_await call::post(m_api, QStringLiteral("/api/equipement_stock/get"),
                                           std::move(request));
    // The requested id is set on each line as it is read, so a line asked for with 5 reads as 5.
    co_return answer::readListWith<Stock>(body, "equipmentId", equipmentId, &Stock::fromJson);
}

QCoro::Task<QList<ArticleFamily>> ArticleFamilyRepository::getArticleFamilies()
{
    const Value body = co_await call::get(m_api, QStringLiteral("/api/article-families"));
    co_return answer::readList<ArticleFamily>(body, &ArticleFamily::fromJson);
}

QCoro::Task<QList<Associated>> AssociatedRepository::loadAll()
{
    const Value body = co_await call::get(m_api, QStringLiteral("/api/gamme/all_gamme"));
    co_return answer::readList<Associated>(body, &Associated::fromJson);
}

} // namespace tarvik
