#include "models/process/tableau_config.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

TableauChamp TableauChamp::fromJson(const ValueMap &json)
{
    TableauChamp c;
    // An absent id becomes the text "null", as the cells key their values by it.
    c.id = json.value("id").textForm();
    c.uiControlCode = json::required<QString>(json, "ui_control_code");
    c.value = json::required<QString>(json, "value");
    c.propertyValues = json::required<ValueMap>(json, "propertyValues");
    return c;
}

TableauDataConfig TableauDataConfig::fromJson(const ValueMap &json)
{
    TableauDataConfig c;
    c.language = json::maybe<ValueMap>(json, "language");
    return c;
}

TableauConfig TableauConfig::fromJson(const ValueMap &json)
{
    TableauConfig c;
    c.id = json::optional<qint64>(json, "id", 0);
    c.nom = json::optional<QString>(json, "nom", QString());
    c.taille = json::required<qint64>(json::required<ValueMap>(json, "taille"), "id");
    c.champ = json::required<TableauChamp>(json, "champ");
    c.config = json::maybe<TableauDataConfig>(json, "config");
    return c;
}

void TableauConfigAdapter::writeFields(BinaryWriter &out, const TableauConfig &e,
                                       const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 5);
    w.field(0, e.id);
    w.field(1, e.nom);
    w.field(2, e.taille);
    w.field(3, e.champ);
    w.field(4, e.config);
}

TableauConfig TableauConfigAdapter::readFields(const RecordReader &f) const
{
    TableauConfig c;
    c.id = stored::required<qint64>(f, 0);
    c.nom = stored::required<QString>(f, 1);
    c.taille = stored::required<qint64>(f, 2);
    c.champ = stored::required<TableauChamp>(f, 3);
    c.config = stored::optional<TableauDataConfig>(f, 4);
    return c;
}

void TableauChampAdapter::writeFields(BinaryWriter &out, const TableauChamp &e,
                                      const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 4);
    w.field(0, e.id);
    w.field(1, e.uiControlCode);
    w.field(2, e.value);
    w.field(3, e.propertyValues);
}

TableauChamp TableauChampAdapter::readFields(const RecordReader &f) const
{
    TableauChamp c;
    c.id = stored::required<QString>(f, 0);
    c.uiControlCode = stored::required<QString>(f, 1);
    c.value = stored::required<QString>(f, 2);
    c.propertyValues = stored::required<ValueMap>(f, 3);
    return c;
}

void TableauDataConfigAdapter::writeFields(BinaryWriter &out, const TableauDataConfig &e,
                                           const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 1);
    w.field(0, e.language);
}

TableauDataConfig TableauDataConfigAdapter::readFields(const RecordReader &f) const
{
    TableauDataConfig c;
    c.language = stored::optional<ValueMap>(f, 0);
    return c;
}

} // namespace tarvik
