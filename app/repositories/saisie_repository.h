#pragma once

// Article entries and reservations.

#include "models/stock/stock.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class SaisieRepository
{
public:
    // Every entry carries the requested article id, whatever the server sent.
    QCoro::Task<QList<Saisie>> getSaisiesReservations(qint64 articleId);
};

} // namespace tarvik
