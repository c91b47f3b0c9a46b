#pragma once

// The authorisation schemas that decide who may see or edit form elements.

#include "models/access/authorization_schema.h"

#include <QCoro/QCoroTask>

#include <QList>

#include <optional>

namespace tarvik {

class AuthorizationRepository
{
public:
    // All schemas of the company, or those of one workflow model.
    QCoro::Task<QList<AuthorizationSchema>> getAuthorizationSchemas(std::optional<qint64> workflowId
                                                                    = std::nullopt);
};

} // namespace tarvik
