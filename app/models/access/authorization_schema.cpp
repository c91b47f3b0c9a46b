#include "models/access/authorization_schema.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

AuthorizationCondition AuthorizationCondition::fromJson(const ValueMap &json)
{
    AuthorizationCondition c;
    c.id = json::required<qint64>(json, "id");
    c.type = json::required<QString>(json, "type");
    c.value = json.value("value");
    c.group = json::required<qint64>(json, "group");
    return c;
}

AuthorizationSchema AuthorizationSchema::fromJson(const ValueMap &json)
{
    AuthorizationSchema s;
    s.key = json::required<QString>(json, "key");
    s.conditions = json::optional<QList<AuthorizationCondition>>(json, "conditions");
    return s;
}

void AuthorizationConditionAdapter::writeFields(BinaryWriter &out, const AuthorizationCondition &e,
                                                const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 4);
    w.field(0, e.id);
    w.field(1, e.type);
    w.field(2, e.value);
    w.field(3, e.group);
}

AuthorizationCondition AuthorizationConditionAdapter::readFields(const RecordReader &f) const
{
    AuthorizationCondition c;
    c.id = stored::required<qint64>(f, 0);
    c.type = stored::required<QString>(f, 1);
    c.value = stored::any(f, 2);
    c.group = stored::required<qint64>(f, 3);
    return c;
}

void AuthorizationSchemaAdapter::writeFields(BinaryWriter &out, const AuthorizationSchema &e,
                                             const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 2);
    w.field(0, e.key);
    w.field(1, e.conditions);
}

AuthorizationSchema AuthorizationSchemaAdapter::readFields(const RecordReader &f) const
{
    AuthorizationSchema s;
    s.key = stored::required<QString>(f, 0);
    s.conditions = stored::required<QList<AuthorizationCondition>>(f, 1);
    return s;
}

} // namespace tarvik
