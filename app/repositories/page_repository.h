#pragma once

// The menu boards of a software.

#include "models/process/workflow.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarvik {

class PageRepository
{
public:
    // Empty for a success status other than 200.
    QCoro::Task<QList<Page>> getPages(std::optional<qint64> softwareId = std::nullopt);
};

} // namespace tarvik
