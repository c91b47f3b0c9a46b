#include "models/organisation/service.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

Service Service::fromJson(const ValueMap &json)
{
    Service s;
    s.id = json::required<qint64>(json, "id");
    s.libelle = json::required<QString>(json, {"libelle", "name"});
    s.color = json::maybe<QString>(json, "color");
    s.idx = json::maybe<qint64>(json, "idx");
    s.level = 0;
    s.expanded = false;
    s.parentId = json::maybe<qint64>(json, "parentId");
    s.createdForEeByClient = json::maybe<qint64>(json, "created_for_ee_by_client");
    return s;
}

Service Service::copyWith(std::optional<bool> newExpanded) const
{
    Service s = *this;
    s.expanded = newExpanded;
    return s;
}

void ServiceAdapter::writeFields(BinaryWriter &out, const Service &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 8);
    w.field(0, e.id);
    w.field(1, e.libelle);
    w.field(2, e.color);
    w.field(3, e.idx);
    w.field(4, e.level);
    w.field(5, e.expanded);
    w.field(6, e.parentId);
    w.field(7, e.createdForEeByClient);
}

Service ServiceAdapter::readFields(const RecordReader &f) const
{
    Service s;
    s.id = stored::required<qint64>(f, 0);
    s.libelle = stored::required<QString>(f, 1);
    s.color = stored::optional<QString>(f, 2);
    s.idx = stored::optional<qint64>(f, 3);
    s.level = stored::optional<qint64>(f, 4);
    s.expanded = stored::optional<bool>(f, 5);
    s.parentId = stored::optional<qint64>(f, 6);
    s.createdForEeByClient = stored::optional<qint64>(f, 7);
    return s;
}

} // namespace tarvik
