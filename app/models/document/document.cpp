#include "models/document/document.h"

namespace tarvik {

Asset Asset::fromJson(const ValueMap &json)
{
    Asset a;
    a.id = json::required<qint64>(json, "id");
    a.nom = json::maybe<QString>(json, "nom");
    a.path = json::maybe<QString>(json, "path");
    a.isLocal = json::optional<bool>(json, "isLocal", false);
    return a;
}

Document Document::fromJson(const ValueMap &json)
{
    Document d;
    d.file = json::maybe<Asset>(json, "file");
    d.id = json::optional<qint64>(json, {"fichier_id", "id"}, -1);
    d.nom = json::maybe<QString>(json, "nom");
    d.type = json::maybe<QString>(json, "type");
    d.equipmentId = json::maybe<qint64>(json, "equipmentId");
    d.pdf = json::maybe<QString>(json, "pdf");
    return d;
}

using stored::put;

void AssetAdapter::writeFields(BinaryWriter &out, const Asset &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 4);
    w.field(0, put(e.id));
    w.field(1, put(e.nom));
    w.field(2, put(e.path));
    w.field(3, put(e.isLocal));
}

Asset AssetAdapter::readFields(const RecordReader &f) const
{
    Asset a;
    a.id = stored::required<qint64>(f, 0);
    a.nom = stored::optional<QString>(f, 1);
    a.path = stored::optional<QString>(f, 2);
    a.isLocal = stored::required<bool>(f, 3);
    return a;
}

void DocumentAdapter::writeFields(BinaryWriter &out, const Document &e,
                                  const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 6);
    w.field(0, put(e.id));
    w.field(1, put(e.nom));
    w.field(2, put(e.type));
    w.field(3, put(e.file));
    w.field(4, put(e.equipmentId));
    w.field(5, put(e.pdf));
}

Document DocumentAdapter::readFields(const RecordReader &f) const
{
    Document d;
    d.id = stored::required<qint64>(f, 0);
    d.nom = stored::optional<QString>(f, 1);
    d.type = stored::optional<QString>(f, 2);
    d.file = stored::optional<Asset>(f, 3);
    d.equipmentId = stored::optional<qint64>(f, 4);
    d.pdf = stored::optional<QString>(f, 5);
    return d;
}

void CategoryAdapter::writeFields(BinaryWriter &out, const Category &e,
                                  const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 4);
    w.field(0, put(e.id));
    w.field(1, put(e.libelle));
    w.field(2, put(e.code));
    w.field(3, put(e.type));
}

Category CategoryAdapter::readFields(const RecordReader &f) const
{
    Category c;
    c.id = stored::required<qint64>(f, 0);
    c.libelle = stored::required<QString>(f, 1);
    c.code = stored::optional<QString>(f, 2);
    c.type = stored::required<qint64>(f, 3);
    return c;
}

} // namespace tarvik
