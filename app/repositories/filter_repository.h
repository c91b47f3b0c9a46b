#pragma once

// The filter groups of a board.

#include "models/process/tableau.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ApiClient;

class FilterRepository
{
public:
    explicit FilterRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<ProcessFilterGroup>> getFilters(qint64 tableauId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
