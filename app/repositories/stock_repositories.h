#pragma once

// The stock lines of an article, the article families, and the routines that can be associated
// with equipment.

#include "models/stock/stock.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class StockRepository
{
public:
    // Each line carries `equipmentId`, whatever the server said.
    QCoro::Task<QList<Stock>> getEquipementStock(qint64 equipmentId);
};

class ArticleFamilyRepository
{
public:
    QCoro::Task<QList<ArticleFamily>> getArticleFamilies();
};

class AssociatedRepository
{
public:
    QCoro::Task<QList<Associated>> loadAll();
};

} // namespace tarvik
