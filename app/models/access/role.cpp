#include "models/access/role.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

namespace {

// The server sends "" where it has no id.
bool isEmptyText(const ValueMap &json, const char *key)
{
    const Value &v = json.value(key);
    return v.isText() && v.toText().isEmpty();
}

} // namespace

Role Role::fromJson(const ValueMap &json)
{
    Role r;
    r.profilModeleId = isEmptyText(json, "profilModeleId")
            ? -1
            : json::optional<qint64>(json, "profilModeleId", -1);
    r.libelle = json::required<QString>(json, "libelle");
    r.aliasLibelle = json::maybe<QString>(json, "aliasLibelle");
    r.id = isEmptyText(json, "id") ? std::optional<qint64>(-1) : json::maybe<qint64>(json, "id");
    return r;
}

ValueMap Role::toJson() const
{
    ValueMap m;
    m.appendUnique("id", profilModeleId);
    m.appendUnique("name", libelle);
    m.appendUnique("aliasName", stored::put(aliasLibelle));
    return m;
}

void RoleAdapter::writeFields(BinaryWriter &out, const Role &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 4);
    w.field(0, e.profilModeleId);
    w.field(1, e.libelle);
    w.field(2, e.aliasLibelle);
    w.field(3, e.id);
}

Role RoleAdapter::readFields(const RecordReader &f) const
{
    Role r;
    r.profilModeleId = stored::required<qint64>(f, 0);
    r.libelle = stored::required<QString>(f, 1);
    r.aliasLibelle = stored::optional<QString>(f, 2);
    r.id = stored::optional<qint64>(f, 3);
    return r;
}

} // namespace tarvik
