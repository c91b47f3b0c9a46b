#pragma once

// One board definition. Each process list screen state holds its own instance.

#include "models/process/tableau.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ApiClient;

class TableauRepository
{
public:
    explicit TableauRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<Tableau> getTableauById(qint64 tableauId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
