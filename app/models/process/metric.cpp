#include "models/process/metric.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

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
    if (const Value *cfg = json::lookup(json, {"propertyValues", "config"}, &configKey)) {
        if (cfg->isMap())
            m.config = MetricConfig::fromJson(cfg->toMap());
        else if (!cfg->isList())
            json::throwType(configKey, "Map", *cfg);
    }

    m.key = json.value("id").textForm();
    m.defaultColumn = json::maybe<QString>(json, "defaultColumn");
    m.mobile = json::maybe<bool>(json, "mobile");
    m.taille = json::maybe<qint64>(json, "taille");
    m.workflowMetric = json::maybe<ValueMap>(json, "workflowMetric");
    m.parentId = json::maybe<qint64>(json, "parentId");
    m.tablet = json::maybe<bool>(json, "tablet");
    m.hidden = json::maybe<bool>(json, "hidden");
    return m;
}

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
    if (c.origin)
        m.origin = c.origin;
    return m;
}

bool operator==(const Metric &a, const Metric &b)
{
    return a.id == b.id && a.name == b.name && a.key == b.key && a.dataType == b.dataType
            && a.idx == b.idx && a.config == b.config && a.defaultColumn == b.defaultColumn
            && a.mobile == b.mobile && a.taille == b.taille && a.workflowMetric == b.workflowMetric
            && a.parentId == b.parentId && a.level == b.level && a.children == b.children
            && a.tablet == b.tablet && a.enable == b.enable && a.hidden == b.hidden
            && a.canEdit == b.canEdit;
}

void MetricAdapter::writeFields(BinaryWriter &out, const Metric &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 15);
    w.field(0, e.id);
    w.field(1, e.name);
    w.field(2, e.dataType);
    w.field(3, e.idx);
    w.field(4, e.config);
    w.field(5, e.key);
    w.field(6, e.defaultColumn);
    w.field(7, e.mobile);
    w.field(8, e.taille);
    w.field(9, e.workflowMetric);
    w.field(10, e.parentId);
    w.field(11, e.level);
    w.field(12, e.children);
    w.field(13, e.tablet);
    w.field(14, e.hidden);
}

Metric MetricAdapter::readFields(const RecordReader &f) const
{
    Metric m;
    m.id = stored::required<qint64>(f, 0);
    m.name = stored::required<QString>(f, 1);
    m.dataType = stored::optional<QString>(f, 2);
    m.idx = stored::optional<qint64>(f, 3);
    m.config = stored::optional<MetricConfig>(f, 4);
    m.key = stored::optional<QString>(f, 5);
    m.defaultColumn = stored::optional<QString>(f, 6);
    m.mobile = stored::optional<bool>(f, 7);
    m.taille = stored::optional<qint64>(f, 8);
    m.workflowMetric = stored::optional<ValueMap>(f, 9);
    m.parentId = stored::optional<qint64>(f, 10);
    m.level = stored::optional<qint64>(f, 11);
    m.children = stored::optional<QList<Metric>>(f, 12);
    m.tablet = stored::optional<bool>(f, 13);
    m.hidden = stored::optional<bool>(f, 14);
    return m;
}

} // namespace tarvik
