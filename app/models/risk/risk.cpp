#include "models/risk/risk.h"

namespace tarvik {

using stored::put;

QString asset::riskIcon(const ValueMap &json)
{
    const Value &iconId = get(json, "iconId");
    if (!iconId.isNull())
        return QStringLiteral("/tmp/icon/icon_") + iconId.textForm() + QStringLiteral(".png");
    if (const auto icon = json::maybe<QString>(json, "icon"))
        return *icon;
    return QStringLiteral("/icon/no_risk_icon.png");
}

PreventionPictogram PreventionPictogram::fromJson(const ValueMap &json)
{
    PreventionPictogram p;
    p.id = json::maybe<qint64>(json, "id");
    p.name = json::maybe<QString>(json, "name");
    p.libelle = json::maybe<QString>(json, "libelle");
    p.icon = json::maybe<QString>(json, "icon");
    p.iconId = json::maybe<qint64>(json, "iconId");
    const Value &config = asset::get(json, "config");
    p.config = config.isMap() ? config.toMap() : ValueMap();
    return p;
}

ValueMap PreventionPictogram::toJson() const
{
    return ValueMap{{"id", put(id)},     {"name", put(name)},     {"libelle", put(libelle)},
                    {"icon", put(icon)}, {"iconId", put(iconId)}, {"config", put(config)}};
}

PreventionPictogram PreventionPictogram::copyWith(const Changes &c) const
{
    PreventionPictogram p = *this;
    if (c.id)
        p.id = c.id;
    if (c.name)
        p.name = c.name;
    if (c.libelle)
        p.libelle = c.libelle;
    if (c.icon)
        p.icon = c.icon;
    if (c.iconId)
        p.iconId = c.iconId;
    if (c.config)
        p.config = c.config;
    return p;
}

Risk Risk::fromJson(const ValueMap &json)
{
    Risk r;
    r.id = json::required<qint64>(json, {"object_propriete_id", "id"});
    r.name = json::maybe<QString>(json, {"name", "libelle"});
    r.action = json::maybe<QString>(json, "action");
    r.icon = asset::riskIcon(json);
    r.equipmentId = json::maybe<qint64>(json, {"equipment_id", "equipement_id"});
    r.parentId = json::maybe<qint64>(json, "parentId");
    r.idx = json::maybe<qint64>(json, "idx");
    r.isParent = json::optional<bool>(json, "isParent", false);
    r.preventionPictograms = asset::objectList<PreventionPictogram>(json, "preventionPictograms");
    return r;
}

ValueMap Risk::toJson() const
{
    return ValueMap{{"id", id}, {"action", put(action)}, {"libelle", put(name)}};
}

Risk Risk::copyWith(std::optional<bool> newExpanded, std::optional<qint64> newLevel) const
{
    Risk r = *this;
    if (newExpanded)
        r.expanded = *newExpanded;
    if (newLevel)
        r.level = *newLevel;
    return r;
}

RiskProcess RiskProcess::fromJson(const ValueMap &json)
{
    RiskProcess p;
    p.id = json::required<qint64>(json, "id");
    p.risqueModele = json::required<Risk>(json, "risqueModele");
    p.entrepriseInCharges
            = TypedList<Provider>(asset::objectList<Provider>(json, "entrepriseInCharges"));
    p.remarque = json::maybe<QString>(json, "remarque");
    p.processId = json::maybe<qint64>(json, "processId");
    p.preventionPictograms = asset::objectList<PreventionPictogram>(json, "preventionPictograms");
    return p;
}

void RiskAdapter::writeFields(BinaryWriter &out, const Risk &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 9);
    w.field(0, put(e.id));
    w.field(1, put(e.name));
    w.field(2, put(e.action));
    w.field(3, put(e.icon));
    w.field(4, put(e.equipmentId));
    w.field(5, put(e.parentId));
    w.field(6, put(e.idx));
    w.field(7, put(e.isParent));
    w.field(8, put(e.preventionPictograms));
}

Risk RiskAdapter::readFields(const RecordReader &f) const
{
    Risk r;
    r.id = stored::required<qint64>(f, 0);
    r.name = stored::optional<QString>(f, 1);
    r.action = stored::optional<QString>(f, 2);
    r.icon = stored::required<QString>(f, 3);
    r.equipmentId = stored::optional<qint64>(f, 4);
    r.parentId = stored::optional<qint64>(f, 5);
    r.idx = stored::optional<qint64>(f, 6);
    r.isParent = stored::required<bool>(f, 7);
    r.preventionPictograms = stored::required<TypedList<PreventionPictogram>>(f, 8);
    return r;
}

void RiskProcessAdapter::writeFields(BinaryWriter &out, const RiskProcess &e,
                                     const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 6);
    w.field(0, put(e.id));
    w.field(1, put(e.risqueModele));
    w.field(2, put(e.entrepriseInCharges));
    w.field(3, put(e.remarque));
    w.field(4, put(e.processId));
    w.field(5, put(e.preventionPictograms));
}

RiskProcess RiskProcessAdapter::readFields(const RecordReader &f) const
{
    RiskProcess p;
    p.id = stored::required<qint64>(f, 0);
    p.risqueModele = stored::required<Risk>(f, 1);
    p.entrepriseInCharges = stored::optional<TypedList<Provider>>(f, 2);
    p.remarque = stored::optional<QString>(f, 3);
    p.processId = stored::optional<qint64>(f, 4);
    p.preventionPictograms = stored::required<TypedList<PreventionPictogram>>(f, 5);
    return p;
}

void PreventionPictogramAdapter::writeFields(BinaryWriter &out, const PreventionPictogram &e,
                                             const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 6);
    w.field(0, put(e.id));
    w.field(1, put(e.name));
    w.field(2, put(e.libelle));
    w.field(3, put(e.icon));
    w.field(4, put(e.iconId));
    w.field(5, put(e.config));
}

PreventionPictogram PreventionPictogramAdapter::readFields(const RecordReader &f) const
{
    PreventionPictogram p;
    p.id = stored::optional<qint64>(f, 0);
    p.name = stored::optional<QString>(f, 1);
    p.libelle = stored::optional<QString>(f, 2);
    p.icon = stored::optional<QString>(f, 3);
    p.iconId = stored::optional<qint64>(f, 4);
    p.config = stored::optional<ValueMap>(f, 5);
    return p;
}

} // namespace tarvik
