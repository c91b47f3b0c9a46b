#pragma once

// The state definitions of a company.

#include "models/process/status.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class StatusRepository
{
public:
    // Asked with the company of the signed-in session.
    QCoro::Task<QList<Status>> getStatus(qint64 companyId);
};

} // namespace tarvik
