#pragma once

// Server-defined data boards and their rows, a page of 50 at a time.

#include "models/process/data_board.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ApiClient;

class DataRepository
{
public:
    explicit DataRepository(ApiClient &api) : m_api(api) { }
    static constexpr int kPageSize = 50;

    // The data boards of the company.
    QCoro::Task<QList<Data>> getData();
    // The page starting at `offset` (0 for the first); the answer's "totalPage" tells how many.
    QCoro::Task<DataQuery> getDataQuery(qint64 dataId, qint64 offset = 0);

private:
    ApiClient &m_api;
};

} // namespace tarvik
