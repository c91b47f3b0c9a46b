#pragma once

// The menu boards of a software.

#include "models/process/workflow.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarvik {

class ApiClient;

class PageRepository
{
public:
    explicit PageRepository(ApiClient &api) : m_api(api) { }
    // Empty for a success status other than 200.
    QCoro::Task<QList<Page>> getPages(std::optional<qint64> softwareId = std::nullopt);

private:
    ApiClient &m_api;
};

} // namespace tarvik
