#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

#include <QList>
#include <QString>

namespace tarvik {

// One condition of a schema: a test kind ("role", "service", "validator", "control", "user"),
// its parameter and the group it belongs to.
struct AuthorizationCondition
{
    qint64 id = 0;
    QString type = {};
    Value value = {};
    qint64 group = 0;

    static AuthorizationCondition fromJson(const ValueMap &json);

    friend bool operator==(const AuthorizationCondition &, const AuthorizationCondition &)
            = default;
};

// Who may act on one form element of a workflow, addressed by its key.
struct AuthorizationSchema
{
    QString key = {};
    QList<AuthorizationCondition> conditions = {};

    static AuthorizationSchema fromJson(const ValueMap &json);

    friend bool operator==(const AuthorizationSchema &, const AuthorizationSchema &) = default;
};

TARVIK_DECLARED_ADAPTER(AuthorizationCondition, 73);

TARVIK_DECLARED_ADAPTER(AuthorizationSchema, 74);

} // namespace tarvik
