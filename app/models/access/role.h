#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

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

TARVIK_DECLARED_ADAPTER(Role, 4);

// The profile model a role instantiates, as every access rule compares it: none without a role,
// and none for -1, which the reader gives when the server names none ("", null or absent).
std::optional<qint64> assignedProfileModel(const std::optional<Role> &role);

} // namespace tarvik
