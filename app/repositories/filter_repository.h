#pragma once

// The filter groups of a board.

#include "models/process/tableau.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class FilterRepository
{
public:
    QCoro::Task<QList<ProcessFilterGroup>> getFilters(qint64 tableauId);
};

} // namespace tarvik
