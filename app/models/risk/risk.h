#pragma once

// Risks of the registry or of one equipment, prevention pictograms and the risks of a process.

#include "database/declared_fields.h"
#include "models/equipment/asset_fields.h"
#include "models/organisation/provider.h"

namespace tarvik {

struct PreventionPictogram
{
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> libelle;
    std::optional<QString> icon;
    std::optional<qint64> iconId;
    std::optional<ValueMap> config = ValueMap();

    static PreventionPictogram fromJson(const ValueMap &json);
    ValueMap toJson() const;
    struct Changes
    {
        std::optional<qint64> id{};
        std::optional<QString> name{};
        std::optional<QString> libelle{};
        std::optional<QString> icon{};
        std::optional<qint64> iconId{};
        std::optional<ValueMap> config{};
    };
    PreventionPictogram copyWith(const Changes &changes) const;
    PreventionPictogram copyWith() const { return copyWith(Changes{}); }
    friend bool operator==(const PreventionPictogram &, const PreventionPictogram &) = default;
};

struct Risk
{
    qint64 id = 0;
    std::optional<QString> name;
    std::optional<QString> action;
    QString icon;
    std::optional<qint64> equipmentId; // set for the risks of one equipment
    std::optional<qint64> parentId;
    std::optional<qint64> idx;
    bool expanded = false; // tree state, not stored
    qint64 level = 0; // tree depth, not stored
    bool isParent = false;
    TypedList<PreventionPictogram> preventionPictograms;

    static Risk fromJson(const ValueMap &json);
    ValueMap toJson() const;
    Risk copyWith(std::optional<bool> expanded = std::nullopt,
                  std::optional<qint64> level = std::nullopt) const;

    friend bool operator==(const Risk &a, const Risk &b)
    {
        return a.id == b.id && a.name == b.name && a.action == b.action && a.icon == b.icon
                && a.equipmentId == b.equipmentId && a.parentId == b.parentId && a.idx == b.idx
                && a.isParent == b.isParent && a.preventionPictograms == b.preventionPictograms;
    }
};

struct RiskProcess
{
    qint64 id = 0;
    Risk risqueModele;
    std::optional<TypedList<Provider>> entrepriseInCharges;
    std::optional<QString> remarque;
    std::optional<qint64> processId;
    TypedList<PreventionPictogram> preventionPictograms;

    static RiskProcess fromJson(const ValueMap &json);
    friend bool operator==(const RiskProcess &, const RiskProcess &) = default;
};

namespace asset {
// "/tmp/icon/icon_<iconId>.png", else "icon" (a text), else the no-risk placeholder.
QString riskIcon(const ValueMap &json);
// A non-empty list of objects read element by element; anything else gives an empty list.
template<class T>
QList<T> objectList(const ValueMap &json, const char *key)
{
    const Value &v = get(json, key);
    if (!v.isList() || v.toList().isEmpty())
        return {};
    return json::convert<QList<T>>(v, key);
}
} // namespace asset

TARVIK_DECLARED_ADAPTER(Risk, 38);
TARVIK_DECLARED_ADAPTER(RiskProcess, 51);
TARVIK_DECLARED_ADAPTER(PreventionPictogram, 86);

} // namespace tarvik
