/*
 * Reads a profile from JSON and declares its record layout, with its configuration kept as a map.
 */
#include "models/people/profil.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

Profil Profil::fromJson(const ValueMap &json)
{
    Profil p;
    p.id = json::required<qint64>(json, "id");
    p.libelle = json::required<QString>(json, "libelle");
    p.aliasLibelle = json::required<QString>(json, "aliasLibelle");
    p.idx = json::optional<qint64>(json, "idx", 0);
    // A missing, null or non-map configuration becomes an empty map, so the profile still loads.
    const Value &config = json.value("pml_config");
    p.pmlConfig = config.isMap() ? config.toMap() : ValueMap();
    p.companyId = json::maybe<qint64>(json, "companyId");
    return p;
}

template<>
struct stored::Declared<Profil>
{
    // Numbers 0 to 5 cover all the members, the configuration map included.
    static constexpr Fields fields{
            field(0, &Profil::id),  field(1, &Profil::libelle),   field(2, &Profil::aliasLibelle),
            field(3, &Profil::idx), field(4, &Profil::pmlConfig), field(5, &Profil::companyId),
    };
};
template class DeclaredAdapter<Profil>;

} // namespace tarvik
