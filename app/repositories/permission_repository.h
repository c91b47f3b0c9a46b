#pragma once

// The signed-in user's permission entries, from which the shell builds the rights map.

#include "models/access/permission.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class ApiClient;

class PermissionRepository
{
public:
    explicit PermissionRepository(ApiClient &api) : m_api(api) { }
    // `isEE`: the negation of the signed-in user's "eu" flag. A success other than 200 gives no
    // permissions.
    QCoro::Task<QList<Permission>> getPermissions(bool isEE, qint64 softwareId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
