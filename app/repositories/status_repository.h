#pragma once

// The state definitions of a company.

#include "models/process/status.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ApiClient;

class StatusRepository
{
public:
    explicit StatusRepository(ApiClient &api) : m_api(api) { }
    // Asked with the company of the signed-in session.
    QCoro::Task<QList<Status>> getStatus(qint64 companyId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
