#include "models/access/menu_item.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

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

void MenuItemAdapter::writeFields(BinaryWriter &out, const MenuItem &e,
                                  const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 8);
    w.field(0, e.id);
    w.field(1, e.name);
    w.field(2, e.icon);
    w.field(3, e.isDefault);
    w.field(4, e.idx);
    w.field(5, e.isMenuItem);
    w.field(6, e.parentId);
    w.field(7, e.slug);
}

MenuItem MenuItemAdapter::readFields(const RecordReader &f) const
{
    MenuItem m;
    m.id = stored::required<qint64>(f, 0);
    m.name = stored::optional<QString>(f, 1);
    m.icon = stored::optional<QString>(f, 2);
    m.isDefault = stored::optional<bool>(f, 3);
    m.idx = stored::optional<qint64>(f, 4);
    m.isMenuItem = stored::optional<bool>(f, 5);
    m.parentId = stored::optional<qint64>(f, 6);
    m.slug = stored::optional<QString>(f, 7);
    return m;
}

} // namespace tarvik
