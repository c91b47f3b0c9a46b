#pragma once

// The authorisation schemas that decide who may see or edit form elements.

#include "models/access/authorization_schema.h"

#include <QCoro/QCoroTask>

#include <QList>

#include <optional>

namespace tarvik {

class ApiClient;

class AuthorizationRepository
{
public:
    explicit AuthorizationRepository(ApiClient &api) : m_api(api) { }
    // All schemas of the company, or those of one workflow model.
    QCoro::Task<QList<AuthorizationSchema>> getAuthorizationSchemas(std::optional<qint64> workflowId
                                                                    = std::nullopt);

private:
    ApiClient &m_api;
};

} // namespace tarvik
