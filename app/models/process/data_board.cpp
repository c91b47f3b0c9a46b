#include "models/process/data_board.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

DataColumn DataColumn::fromJson(const ValueMap &json)
{
    DataColumn c;
    c.id = json::required<qint64>(json, "id");
    c.nom = json::maybe<QString>(json, "nom");
    c.dataType = json::maybe<QString>(json, "dataType");
    c.itemDisplay = json::maybe<QString>(json, "item_display");
    c.taille = json::optional<qint64>(json, "taille", 1);
    c.idx = json::optional<qint64>(json, "idx", 0);
    return c;
}

Data Data::fromJson(const ValueMap &json)
{
    Data d;
    const ValueMap table = json::required<ValueMap>(json, "tableConfig");
    if (table.value("properties").isList())
        d.properties = json::required<QList<DataColumn>>(table, "properties");
    d.id = json::required<qint64>(json, "id");
    d.boardName = json::maybe<QString>(json, "boardName");
    d.queryCode = json::maybe<QString>(json, "queryCode");
    d.queryContent = json::maybe<QString>(json, "queryContent");
    if (json.value("menuItem").isMap())
        d.menuItem = MenuItem::fromJson(json.value("menuItem").toMap());
    d.idx = 0;
    return d;
}

Data Data::copyWith(std::optional<qint64> idx) const
{
    Data d = *this;
    d.idx = idx;
    return d;
}

bool operator==(const Data &a, const Data &b)
{
    return a.id == b.id && a.boardName == b.boardName && a.queryCode == b.queryCode
            && a.queryContent == b.queryContent && a.idx == b.idx;
}

DataQuery DataQuery::fromJson(const ValueMap &json)
{
    DataQuery q;
    q.id = json::required<qint64>(json, "id");
    q.items = json::optional<QList<ValueMap>>(json, "queryDatas", {});
    q.totalPage = json::optional<qint64>(json, "totalPage", 0);
    return q;
}

DataQuery DataQuery::copyWith(QList<ValueMap> items) const
{
    return DataQuery{id, std::move(items), totalPage};
}

void DataAdapter::writeFields(BinaryWriter &out, const Data &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 6);
    w.field(0, e.id);
    w.field(1, e.boardName);
    w.field(2, e.queryCode);
    w.field(3, e.queryContent);
    w.field(4, e.menuItem);
    w.field(5, e.properties);
}

Data DataAdapter::readFields(const RecordReader &f) const
{
    Data d;
    d.id = stored::required<qint64>(f, 0);
    d.boardName = stored::optional<QString>(f, 1);
    d.queryCode = stored::optional<QString>(f, 2);
    d.queryContent = stored::optional<QString>(f, 3);
    d.menuItem = stored::optional<MenuItem>(f, 4);
    d.properties = stored::required<QList<DataColumn>>(f, 5);
    return d;
}

void DataColumnAdapter::writeFields(BinaryWriter &out, const DataColumn &e,
                                    const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 6);
    w.field(0, e.id);
    w.field(1, e.nom);
    w.field(2, e.dataType);
    w.field(3, e.itemDisplay);
    w.field(4, e.taille);
    w.field(5, e.idx);
}

DataColumn DataColumnAdapter::readFields(const RecordReader &f) const
{
    DataColumn c;
    c.id = stored::required<qint64>(f, 0);
    c.nom = stored::optional<QString>(f, 1);
    c.dataType = stored::optional<QString>(f, 2);
    c.itemDisplay = stored::optional<QString>(f, 3);
    c.taille = stored::required<qint64>(f, 4);
    c.idx = stored::required<qint64>(f, 5);
    return c;
}

void DataQueryAdapter::writeFields(BinaryWriter &out, const DataQuery &e,
                                   const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 3);
    w.field(0, e.id);
    w.field(1, e.items);
    w.field(2, e.totalPage);
}

DataQuery DataQueryAdapter::readFields(const RecordReader &f) const
{
    DataQuery q;
    q.id = stored::required<qint64>(f, 0);
    q.items = stored::required<QList<ValueMap>>(f, 1);
    q.totalPage = stored::required<qint64>(f, 2);
    return q;
}

} // namespace tarvik
