/*
 * Reads one menu entry from JSON and declares its numbered fields for the storage adapter. Only
 * the id is required; the other members stay unset when the server leaves them out, so callers
 * must test them before use.
 */
#include "models/access/menu_item.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

MenuItem MenuItem::fromJson(const ValueMap &json)
{
    MenuItem m;
    m.id = json::required<qint64>(json, "id");
    m.name = json::maybe<QString>(json, "name");
    m.icon = json::maybe<QString>(json, "icon");
    m.isDefault = json::maybe<bool>(json, "isDefault");
    m.idx = json::maybe<qint64>(json, "idx");
    m.isMenuItem = json::maybe<bool>(json, "isMenuItem");
    m.parentId = json::maybe<qint64>(json, "parentId");
    m.slug = json::maybe<QString>(json, "slug");
    return m;
}

// This specialization must precede the explicit instantiation of the adapter below, which relies
// on it.
template<>
struct stored::Declared<MenuItem>
{
    static constexpr Fields fields{
            field(0, &MenuItem::id),       field(1, &MenuItem::name),
            field(2, &MenuItem::icon),     field(3, &MenuItem::isDefault),
            field(4, &MenuItem::idx),      field(5, &MenuItem::isMenuItem),
            field(6, &MenuItem::parentId), field(7, &MenuItem::slug),
    };
};
template class DeclaredAdapter<MenuItem>;

} // namespace tarvik
