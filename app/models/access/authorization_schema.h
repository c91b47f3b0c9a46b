#pragma once

#include "core/value.h"
#include "database/record_codec.h"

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

class AuthorizationConditionAdapter final : public EntityAdapter<AuthorizationCondition>
{
public:
    static constexpr int kTypeId = 73;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const AuthorizationCondition &e,
                     const TypeCodec &codec) const override;
    AuthorizationCondition readFields(const RecordReader &fields) const override;
};

class AuthorizationSchemaAdapter final : public EntityAdapter<AuthorizationSchema>
{
public:
    static constexpr int kTypeId = 74;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const AuthorizationSchema &e,
                     const TypeCodec &codec) const override;
    AuthorizationSchema readFields(const RecordReader &fields) const override;
};

} // namespace tarvik
