#pragma once

// Article entries and reservations.

#include "models/stock/stock.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ApiClient;

class SaisieRepository
{
public:
    explicit SaisieRepository(ApiClient &api) : m_api(api) { }
    // Every entry carries the requested article id, whatever the server sent.
    QCoro::Task<QList<Saisie>> getSaisiesReservations(qint64 articleId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
