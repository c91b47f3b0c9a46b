/*
 * Reads a permission entry from JSON and declares its stored fields. The target objects stay raw
 * maps, and several may be set at once; makePermission decides which one counts.
 */
#include "models/access/permission.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

Permission Permission::fromJson(const ValueMap &json)
{
    Permission p;
    p.id = json::required<qint64>(json, "id");
    p.eu = json::maybe<ValueList>(json, "EU");
    // buildPermission looks into an entry when either list is non-empty, but the rights themselves
    // are parsed from eu alone.
    p.euCopy = p.eu;
    p.menuItem = json::maybe<ValueMap>(json, "menuItem");
    p.tableau = json::maybe<ValueMap>(json, "tableau");
    p.workflow = json::maybe<ValueMap>(json, "workflow");
    p.categoryDocument = json::maybe<ValueMap>(json, "categoryDocument");
    p.filter = json::maybe<ValueMap>(json, "filter");
    return p;
}

template<>
struct stored::Declared<Permission>
{
    static constexpr Fields fields{
            field(0, &Permission::id),
            field(1, &Permission::eu),
            field(2, &Permission::euCopy),
            field(3, &Permission::menuItem),
            field(4, &Permission::tableau),
            field(5, &Permission::workflow),
            field(6, &Permission::categoryDocument),
            field(7, &Permission::filter),
    };
};
template class DeclaredAdapter<Permission>;

} // namespace tarvik
