#pragma once

#include "core/value.h"
#include "database/record_codec.h"

#include <QString>

#include <optional>

namespace tarvik {

// The role (profile) of the signed-in user: `profilModeleId` is the profile model it instantiates,
// `id` the role's own id.
struct Role
{
    qint64 profilModeleId = -1;
    QString libelle = {};
    std::optional<QString> aliasLibelle = {};
    std::optional<qint64> id = {};

    static Role fromJson(const ValueMap &json);
    ValueMap toJson() const;

    friend bool operator==(const Role &, const Role &) = default;
};

class RoleAdapter final : public EntityAdapter<Role>
{
public:
    static constexpr int kTypeId = 4;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const Role &e, const TypeCodec &codec) const override;
    Role readFields(const RecordReader &fields) const override;
};

} // namespace tarvik
