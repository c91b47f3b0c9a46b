#include "models/people/profil.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

Profil Profil::fromJson(const ValueMap &json)
{
    Profil p;
    p.id = json::required<qint64>(json, "id");
    p.libelle = json::required<QString>(json, "libelle");
    p.aliasLibelle = json::required<QString>(json, "aliasLibelle");
    p.idx = json::optional<qint64>(json, "idx", 0);
    const Value &config = json.value("pml_config");
    p.pmlConfig = config.isMap() ? config.toMap() : ValueMap();
    p.companyId = json::maybe<qint64>(json, "companyId");
    return p;
}

void ProfilAdapter::writeFields(BinaryWriter &out, const Profil &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 6);
    w.field(0, e.id);
    w.field(1, e.libelle);
    w.field(2, e.aliasLibelle);
    w.field(3, e.idx);
    w.field(4, e.pmlConfig);
    w.field(5, e.companyId);
}

Profil ProfilAdapter::readFields(const RecordReader &f) const
{
    Profil p;
    p.id = stored::required<qint64>(f, 0);
    p.libelle = stored::required<QString>(f, 1);
    p.aliasLibelle = stored::required<QString>(f, 2);
    p.idx = stored::required<qint64>(f, 3);
    p.pmlConfig = stored::optional<ValueMap>(f, 4);
    p.companyId = stored::optional<qint64>(f, 5);
    return p;
}

} // namespace tarvik
