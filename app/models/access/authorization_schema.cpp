/*
 * Builds authorization schemas and their conditions from JSON and declares the numbered fields
 * through which the storage adapters handle them. A schema holds a list of conditions, so both
 * types get a reader and an adapter of their own.
 */
#include "models/access/authorization_schema.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

AuthorizationCondition AuthorizationCondition::fromJson(const ValueMap &json)
{
    AuthorizationCondition c;
    c.id = json::required<qint64>(json, "id");
    c.type = json::required<QString>(json, "type");
    // Taken over unconverted, because the kind of value depends on the condition; that is also why
    // it is declared with any() below.
    c.value = json.value("value");
    c.group = json::required<qint64>(json, "group");
    return c;
}

AuthorizationSchema AuthorizationSchema::fromJson(const ValueMap &json)
{
    AuthorizationSchema s;
    s.key = json::required<QString>(json, "key");
    // An absent or null list reads as empty, whereas a missing key is an error.
    s.conditions = json::optional<QList<AuthorizationCondition>>(json, "conditions");
    return s;
}

template<>
struct stored::Declared<AuthorizationCondition>
{
    static constexpr Fields fields{
            field(0, &AuthorizationCondition::id),
            field(1, &AuthorizationCondition::type),
            any(2, &AuthorizationCondition::value),
            field(3, &AuthorizationCondition::group),
    };
};
template class DeclaredAdapter<AuthorizationCondition>;

template<>
struct stored::Declared<AuthorizationSchema>
{
    static constexpr Fields fields{
            field(0, &AuthorizationSchema::key),
            field(1, &AuthorizationSchema::conditions),
    };
};
template class DeclaredAdapter<AuthorizationSchema>;

} // namespace tarvik
