#pragma once

// The stock lines of an article, the article families, and the routines that can be associated
// with equipment.

#include "models/stock/stock.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class ApiClient;

class StockRepository
{
public:
    explicit StockRepository(ApiClient &api) : m_api(api) { }
    // Each line carries `equipmentId`, whatever the server said.
    QCoro::Task<QList<Stock>> getEquipementStock(qint64 equipmentId);

private:
    ApiClient &m_api;
};

class ArticleFamilyRepository
{
public:
    explicit ArticleFamilyRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<ArticleFamily>> getArticleFamilies();

private:
    ApiClient &m_api;
};

class AssociatedRepository
{
public:
    explicit AssociatedRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<Associated>> loadAll();

private:
    ApiClient &m_api;
};

} // namespace tarvik
