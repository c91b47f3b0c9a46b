#include "models/access/permission.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

Permission Permission::fromJson(const ValueMap &json)
{
    Permission p;
    p.id = json::required<qint64>(json, "id");
    p.eu = json::maybe<ValueList>(json, "EU");
    p.euCopy = p.eu;
    p.menuItem = json::maybe<ValueMap>(json, "menuItem");
    p.tableau = json::maybe<ValueMap>(json, "tableau");
    p.workflow = json::maybe<ValueMap>(json, "workflow");
    p.categoryDocument = json::maybe<ValueMap>(json, "categoryDocument");
    p.filter = json::maybe<ValueMap>(json, "filter");
    return p;
}

void PermissionAdapter::writeFields(BinaryWriter &out, const Permission &e,
                                    const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 8);
    w.field(0, e.id);
    w.field(1, e.eu);
    w.field(2, e.euCopy);
    w.field(3, e.menuItem);
    w.field(4, e.tableau);
    w.field(5, e.workflow);
    w.field(6, e.categoryDocument);
    w.field(7, e.filter);
}

Permission PermissionAdapter::readFields(const RecordReader &f) const
{
    Permission p;
    p.id = stored::required<qint64>(f, 0);
    p.eu = stored::optional<ValueList>(f, 1);
    p.euCopy = stored::optional<ValueList>(f, 2);
    p.menuItem = stored::optional<ValueMap>(f, 3);
    p.tableau = stored::optional<ValueMap>(f, 4);
    p.workflow = stored::optional<ValueMap>(f, 5);
    p.categoryDocument = stored::optional<ValueMap>(f, 6);
    p.filter = stored::optional<ValueMap>(f, 7);
    return p;
}

} // namespace tarvik
