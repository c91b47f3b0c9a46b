/*
 * Converts board tables, process filters and filter groups from JSON and, for tables and filters,
 * back again, and makes changed copies of sort orders, filters and tree entries. Filters nest:
 * filterList calls ProcessFilter::toJson, which calls filterList for its sub-conditions, until a
 * filter has none. Groups use the same helper for their top-level filters. Equality is written by
 * hand where some members must not count.
 */
#include "models/process/tableau.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

namespace {

// Keeps the difference between no list, written as null, and an empty list, written as an empty
// list.
Value filterList(const std::optional<QList<ProcessFilter>> &filters)
{
    if (!filters)
        return {};
    ValueList out;
    for (const ProcessFilter &f : *filters)
        out.append(f.toJson());
    return out;
}

} // namespace

TableauOrderConfig TableauOrderConfig::fromJson(const ValueMap &json)
{
    TableauOrderConfig o;
    // The id is held as text whatever kind the server sent, so that it can serve as a column key.
    o.id = json.value("id").textForm();
    o.type = json::maybe<QString>(json, "type");
    return o;
}

// Unlike the other copyWith methods here, an unset type is stored as it is: passing nullopt clears
// the direction instead of keeping it.
TableauOrderConfig TableauOrderConfig::copyWith(std::optional<QString> type) const
{
    return TableauOrderConfig{id, std::move(type)};
}

TableauBoardConfig TableauBoardConfig::fromJson(const ValueMap &json)
{
    TableauBoardConfig c;
    c.order = json::maybe<TableauOrderConfig>(json, "order");
    // An absent language becomes an empty map, so readers need no null check, whereas order stays
    // unset when absent.
    c.language = json::optional<ValueMap>(json, "language", {});
    return c;
}

Tableau Tableau::fromJson(const ValueMap &json)
{
    Tableau t;
    t.id = json::required<qint64>(json, "id");
    t.nom = json::required<QString>(json, "nom");
    t.config = json::maybe<TableauBoardConfig>(json, "config");
    return t;
}

ValueMap Tableau::toJson() const
{
    return ValueMap{
            {"id", id}, {"nom", nom}, {"config", config ? Value::fromRecord(*config) : Value()}};
}

ProcessFilter ProcessFilter::fromJson(const ValueMap &json)
{
    ProcessFilter f;
    f.id = json::required<qint64>(json, "id");
    f.key = json.value("key");
    f.name = json::required<QString>(json, "name");
    // Sub-conditions are read as full filters, so each nested one needs its own id, name and
    // workflowId too.
    f.subCondition = json::maybe<QList<ProcessFilter>>(json, "subCondition");
    f.type = json::maybe<QString>(json, "type");
    f.value = json.value("value");
    f.workflowValue = json.value("workflowValue");
    f.tableauColumn = json::maybe<qint64>(json, "tableauColumn");
    f.metrique = json::maybe<qint64>(json, "metrique");
    f.workflowId = json::required<qint64>(json, "workflowId");
    return f;
}

ValueMap ProcessFilter::toJson() const
{
    return ValueMap{{"id", id},
                    {"key", key},
                    {"name", name},
                    {"subCondition", filterList(subCondition)},
                    {"type", orNull(type)},
                    {"value", value},
                    {"workflowValue", workflowValue},
                    {"tableauColumn", orNull(tableauColumn)},
                    {"metrique", orNull(metrique)},
                    {"workflowId", workflowId}};
}

// An unset argument keeps the present workflowValue, while a set argument holding a null Value
// overwrites it with null.
ProcessFilter ProcessFilter::copyWith(std::optional<Value> workflowValue) const
{
    ProcessFilter f = *this;
    if (workflowValue)
        f.workflowValue = *workflowValue;
    return f;
}

// Comparing subCondition applies this same operator to the nested filters, so their tableauColumn
// and workflowId are ignored at every depth as well.
bool operator==(const ProcessFilter &a, const ProcessFilter &b)
{
    return a.id == b.id && a.key == b.key && a.name == b.name && a.subCondition == b.subCondition
            && a.type == b.type && a.value == b.value && a.workflowValue == b.workflowValue
            && a.metrique == b.metrique;
}

ProcessFilterGroup ProcessFilterGroup::fromJson(const ValueMap &json)
{
    ProcessFilterGroup g;
    g.id = json.value("id");
    g.libelle = json::required<QString>(json, "libelle");
    g.value = json::maybe<QList<ProcessFilter>>(json, "value");
    g.tableau = json::optional<qint64>(json, "tableau", -1);
    // Derived from the id: only the text "tout" marks the group that covers everything, and a
    // numeric id never does. toJson leaves isAll out because reading the id again restores it.
    g.isAll = g.id.isText() && g.id.toText() == QLatin1String("tout");
    g.type = json::optional<QString>(json, "type", QString());
    // The same entry is kept twice, parsed for use and raw for writing. toJson writes only the raw
    // form, so a change made to control alone does not reach the output.
    g.control = json::maybe<Metric>(json, "control");
    g.controlJson = json.value("control");
    return g;
}

ValueMap ProcessFilterGroup::toJson() const
{
    return ValueMap{{"id", id},           {"libelle", libelle}, {"value", filterList(value)},
                    {"tableau", tableau}, {"type", type},       {"control", controlJson}};
}

// controlJson is not compared; two groups whose raw control differs but parses to equal metrics
// are equal.
bool operator==(const ProcessFilterGroup &a, const ProcessFilterGroup &b)
{
    return a.id == b.id && a.libelle == b.libelle && a.value == b.value && a.tableau == b.tableau
            && a.isAll == b.isAll && a.control == b.control && a.type == b.type;
}

TreeItem TreeItem::serializer(qint64 value, QString label, std::optional<bool> expanded, qint64 idx,
                              std::optional<qint64> level, std::optional<qint64> parentId,
                              QString prefix)
{
    // The braces fill the members in declaration order, which is not the parameter order: expanded
    // is the third parameter but the fifth member. A member added in the middle of the struct
    // would shift the values after it.
    return TreeItem{value, std::move(label), idx, level, expanded, parentId, std::move(prefix)};
}

// Unset arguments keep the present values, so a level or an expanded state can be changed but not
// cleared.
TreeItem TreeItem::copyWith(std::optional<qint64> level, std::optional<bool> expanded) const
{
    TreeItem t = *this;
    if (level)
        t.level = level;
    if (expanded)
        t.expanded = expanded;
    return t;
}

template<>
struct stored::Declared<TableauOrderConfig>
{
    static constexpr Fields fields{
            field(0, &TableauOrderConfig::id),
            field(1, &TableauOrderConfig::type),
    };
};
template class DeclaredAdapter<TableauOrderConfig>;

} // namespace tarvik
