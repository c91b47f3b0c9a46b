/*
 * Turns the JSON of a form element into a record, makes altered copies of it, compares records and
 * lists the fields that are stored. Parsing leaves level, children, origin and the two edit flags
 * at their defaults; copyWidth can set them later on a copy. The nested configuration is parsed by
 * MetricConfig.
 */
#include "models/process/metric.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

Metric Metric::fromJson(const ValueMap &json)
{
    Metric m;
    m.id = json::required<qint64>(json, "id");
    m.name = json::optional<QString>(json, "nom", QString());
    m.dataType = json::maybe<QString>(json, {"dataType", "data_type", "type"});
    m.idx = json::maybe<qint64>(json, "idx");

    // "config" is consulted only when "propertyValues" is absent or null.
    const char *configKey = nullptr;
    // configKey receives the spelling that supplied the value, so a type error names the right
    // key. A list is accepted and leaves the configuration unset.
    if (const Value *cfg = json::lookup(json, {"propertyValues", "config"}, &configKey)) {
        if (cfg->isMap())
            m.config = MetricConfig::fromJson(cfg->toMap());
        else if (!cfg->isList())
            json::throwType(configKey, "Map", *cfg);
    }

    // The key starts as the text of the id: id 12 gives "12". A later copy may replace it.
    m.key = json.value("id").textForm();
    m.defaultColumn = json::maybe<QString>(json, "defaultColumn");
    m.mobile = json::maybe<bool>(json, "mobile");
    m.taille = json::maybe<qint64>(json, "taille");
    m.workflowMetric = json::maybe<ValueMap>(json, "workflowMetric");
    m.parentId = json::maybe<qint64>(json, "parentId");
    m.tablet = json::maybe<bool>(json, "tablet");
    // Absent gives unset here, although a default-built element holds false, and the two do not
    // compare equal.
    m.hidden = json::maybe<bool>(json, "hidden");
    return m;
}

// An unset change means keep, so a copy cannot clear an optional member. Configuration and
// children are replaced whole, not merged.
Metric Metric::copyWidth(const Changes &c) const
{
    Metric m = *this;
    if (c.canEdit)
        m.canEdit = *c.canEdit;
    if (c.children)
        m.children = c.children;
    if (c.config)
        m.config = c.config;
    if (c.dataType)
        m.dataType = c.dataType;
    if (c.enable)
        m.enable = *c.enable;
    if (c.hidden)
        m.hidden = c.hidden;
    if (c.id)
        m.id = *c.id;
    if (c.idx)
        m.idx = c.idx;
    if (c.key)
        m.key = c.key;
    if (c.level)
        m.level = c.level;
    if (c.name)
        m.name = *c.name;
    // The pointer is shared, not cloned, so copies refer to the same origin element; a null
    // pointer keeps the current one.
    if (c.origin)
        m.origin = c.origin;
    return m;
}

// Two copies that differ just in enable or canEdit are unequal. Children are compared with this
// same operator, down through the nested lists.
bool operator==(const Metric &a, const Metric &b)
{
    return a.id == b.id && a.name == b.name && a.key == b.key && a.dataType == b.dataType
            && a.idx == b.idx && a.config == b.config && a.defaultColumn == b.defaultColumn
            && a.mobile == b.mobile && a.taille == b.taille && a.workflowMetric == b.workflowMetric
            && a.parentId == b.parentId && a.level == b.level && a.children == b.children
            && a.tablet == b.tablet && a.enable == b.enable && a.hidden == b.hidden
            && a.canEdit == b.canEdit;
}

// The numbers identify members inside stored records, so keep existing ones and give a new member
// a new number.
template<>
struct stored::Declared<Metric>
{
    static constexpr Fields fields{
            field(0, &Metric::id),
            field(1, &Metric::name),
            field(2, &Metric::dataType),
            field(3, &Metric::idx),
            field(4, &Metric::config),
            field(5, &Metric::key),
            field(6, &Metric::defaultColumn),
            field(7, &Metric::mobile),
            field(8, &Metric::taille),
            field(9, &Metric::workflowMetric),
            field(10, &Metric::parentId),
            field(11, &Metric::level),
            field(12, &Metric::children),
            field(13, &Metric::tablet),
            field(14, &Metric::hidden),
    };
};
template class DeclaredAdapter<Metric>;

} // namespace tarvik
