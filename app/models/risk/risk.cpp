/*
 * Builds risks, their prevention pictograms and the risks of a process from JSON, and declares
 * which members the storage adapters handle. RiskProcess::fromJson nests a Risk, and both carry
 * pictograms read through asset::objectList, so a missing list becomes an empty one. The icon is
 * resolved to a path once, while reading, and the copyWith methods return changed copies without
 * altering the object they are called on.
 */
#include "models/risk/risk.h"

namespace tarvik {

using stored::put;

// The id goes through its text form, so iconId 12 gives /tmp/icon/icon_12.png. It wins over "icon"
// when both are present, and the path is returned without checking that the file exists.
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
    // Anything but a map is read as an empty map, so a parsed pictogram has its config set.
    p.config = config.isMap() ? config.toMap() : ValueMap();
    return p;
}

ValueMap PreventionPictogram::toJson() const
{
    return ValueMap{{"id", put(id)},     {"name", put(name)},     {"libelle", put(libelle)},
                    {"icon", put(icon)}, {"iconId", put(iconId)}, {"config", put(config)}};
}

// A member unset in the changes means "keep", so a value can be replaced here but not cleared. The
// tests ask whether a value was given, not what it is: an id of 0 or an empty text still replaces
// the old one.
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
    // Holds a path even when the JSON names no icon, because riskIcon falls back to the
    // placeholder.
    r.icon = asset::riskIcon(json);
    r.equipmentId = json::maybe<qint64>(json, {"equipment_id", "equipement_id"});
    r.parentId = json::maybe<qint64>(json, "parentId");
    r.idx = json::maybe<qint64>(json, "idx");
    r.isParent = json::optional<bool>(json, "isParent", false);
    r.preventionPictograms = asset::objectList<PreventionPictogram>(json, "preventionPictograms");
    return r;
}

// Writes a reduced form with the name under "libelle", a key that fromJson also accepts. The icon,
// equipment, parent and pictograms are left out, so this is not a full copy of the risk.
ValueMap Risk::toJson() const
{
    return ValueMap{{"id", id}, {"action", put(action)}, {"libelle", put(name)}};
}

// Passing false or 0 is a real change, since only an omitted argument keeps the old value:
// copyWith(false, 2) collapses the node and sets its depth to 2.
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
    // The optional is set even when the key is absent; it then holds an empty list.
    p.entrepriseInCharges
            = TypedList<Provider>(asset::objectList<Provider>(json, "entrepriseInCharges"));
    p.remarque = json::maybe<QString>(json, "remarque");
    p.processId = json::maybe<qint64>(json, "processId");
    p.preventionPictograms = asset::objectList<PreventionPictogram>(json, "preventionPictograms");
    return p;
}

template<>
struct stored::Declared<Risk>
{
    static constexpr Fields fields{
            field(0, &Risk::id),
            field(1, &Risk::name),
            field(2, &Risk::action),
            field(3, &Risk::icon),
            field(4, &Risk::equipmentId),
            field(5, &Risk::parentId),
            field(6, &Risk::idx),
            field(7, &Risk::isParent),
            field(8, &Risk::preventionPictograms),
    };
};
template class DeclaredAdapter<Risk>;

template<>
struct stored::Declared<RiskProcess>
{
    static constexpr Fields fields{
            field(0, &RiskProcess::id),
            field(1, &RiskProcess::risqueModele),
            field(2, &RiskProcess::entrepriseInCharges),
            field(3, &RiskProcess::remarque),
            field(4, &RiskProcess::processId),
            field(5, &RiskProcess::preventionPictograms),
    };
};
template class DeclaredAdapter<RiskProcess>;

template<>
struct stored::Declared<PreventionPictogram>
{
    static constexpr Fields fields{
            field(0, &PreventionPictogram::id),      field(1, &PreventionPictogram::name),
            field(2, &PreventionPictogram::libelle), field(3, &PreventionPictogram::icon),
            field(4, &PreventionPictogram::iconId),  field(5, &PreventionPictogram::config),
    };
};
template class DeclaredAdapter<PreventionPictogram>;

} // namespace tarvik
