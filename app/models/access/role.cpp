/*
 * Reads the user's role from JSON, writes its short JSON form and declares its stored fields. -1
 * stands for "no profile model", and assignedProfileModel turns it into an empty optional so that
 * rules never compare against it.
 */
#include "models/access/role.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

namespace {

// The server sends "" where it has no id.
bool isEmptyText(const ValueMap &json, const char *key)
{
    const Value &v = json.value(key);
    return v.isText() && v.toText().isEmpty();
}

} // namespace

std::optional<qint64> assignedProfileModel(const std::optional<Role> &role)
{
    if (!role || role->profilModeleId == -1)
        return std::nullopt;
    return role->profilModeleId;
}

Role Role::fromJson(const ValueMap &json)
{
    Role r;
    // Empty text is caught before the integer read; empty, null and absent all end as -1.
    r.profilModeleId = isEmptyText(json, "profilModeleId")
            ? -1
            : json::optional<qint64>(json, "profilModeleId", -1);
    r.libelle = json::required<QString>(json, "libelle");
    r.aliasLibelle = json::maybe<QString>(json, "aliasLibelle");
    // Here the cases differ: empty text gives -1, while null or absent leaves the id unset.
    r.id = isEmptyText(json, "id") ? std::optional<qint64>(-1) : json::maybe<qint64>(json, "id");
    return r;
}

ValueMap Role::toJson() const
{
    ValueMap m;
    // The "id" written is the profile model, not the role's own id, which is left out. The keys
    // also differ from those fromJson reads.
    m.appendUnique("id", profilModeleId);
    m.appendUnique("name", libelle);
    m.appendUnique("aliasName", stored::put(aliasLibelle));
    return m;
}

template<>
struct stored::Declared<Role>
{
    static constexpr Fields fields{
            field(0, &Role::profilModeleId),
            field(1, &Role::libelle),
            field(2, &Role::aliasLibelle),
            field(3, &Role::id),
    };
};
template class DeclaredAdapter<Role>;

} // namespace tarvik
