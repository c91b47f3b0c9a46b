#pragma once

// One board definition. Each process list screen state holds its own instance.

#include "models/process/tableau.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class TableauRepository
{
public:
    QCoro::Task<Tableau> getTableauById(qint64 tableauId);
};

} // namespace tarvik
