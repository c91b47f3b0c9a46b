#include "models/process/workflow.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

namespace {

bool isEmptyValue(const Value &v)
{
    return v.isNull() || (v.isMap() && v.toMap().isEmpty()) || (v.isList() && v.toList().isEmpty())
            || (v.isText() && v.toText().isEmpty());
}

// The objects of a list whose "id" has a value; an absent list is empty.
QList<ValueMap> objectsWithId(const ValueMap &json, const char *key)
{
    QList<ValueMap> out;
    for (const Value &item : json::optional<ValueList>(json, key, {})) {
        const ValueMap object = json::convert<ValueMap>(item, key);
        if (!object.value("id").isNull())
            out.append(object);
    }
    return out;
}

} // namespace

Workflow Workflow::fromJson(const ValueMap &json)
{
    Workflow w;
    // Steps come as an object keyed by step id; only its values, in order, are used.
    const Value &etapes = json.value("etapes");
    if (etapes.isMap()) {
        for (const auto &[key, step] : etapes.toMap())
            w.etapes.append(json::convert<ProcessStep>(step, "etapes"));
    }
    w.id = json::required<qint64>(json, "id");
    w.libelle = json::required<QString>(json, {"aliasLibelle", "libelle"});
    w.package = json::maybe<QString>(json, "package");
    if (!isEmptyValue(json.value("config")))
        w.config = json::required<ValueMap>(json, "config");
    w.color = json::maybe<QString>(json, "color");
    w.icon = json::maybe<QString>(json, "icon");
    w.isUserColor = json::optional<bool>(json, "isUserColor", false);
    return w;
}

ValueMap Workflow::toJson() const
{
    return ValueMap{{"id", id}, {"package", package ? Value(*package) : Value()}};
}

PageConfig PageConfig::fromJson(const ValueMap &json)
{
    PageConfig c;
    c.language = json.value("language");
    c.mobileScreenSelected = json::maybe<qint64>(json, "mobileScreenSelected");
    c.tabletScreenSelected = json::maybe<qint64>(json, "tabletScreenSelected");
    if (json.value("order").isMap())
        c.order = TableauOrderConfig::fromJson(json.value("order").toMap());
    return c;
}

Page Page::fromJson(const ValueMap &json)
{
    Page p;
    for (const ValueMap &w : objectsWithId(json, "workflows"))
        p.workflows.append(Workflow::fromJson(w));
    p.id = json::required<qint64>(json, "id");
    p.nom = json::required<QString>(json, "nom");
    p.icon = json::maybe<QString>(json, "icon");
    p.order = json::maybe<QString>(json, "order");

    // Each column names, per workflow of the page, the element of that workflow that fills it.
    QList<Metric> metriques;
    for (ValueMap element : objectsWithId(json, "metriques")) {
        ValueMap perWorkflow;
        for (const Workflow &w : p.workflows) {
            const QString key = QStringLiteral("workflow_") + QString::number(w.id);
            perWorkflow.insert(key, element.value(key));
        }
        element.insert("workflowMetric", perWorkflow);
        metriques.append(Metric::fromJson(element));
    }
    p.metriques = metriques;

    if (json.value("config").isMap())
        p.config = PageConfig::fromJson(json.value("config").toMap());
    p.gammeModeleId = json::maybe<qint64>(json, "gamme_modele_id");
    return p;
}

bool operator==(const Page &a, const Page &b)
{
    return a.id == b.id && a.nom == b.nom && a.workflows == b.workflows
            && a.metriques == b.metriques && a.order == b.order && a.config == b.config
            && a.gammeModeleId == b.gammeModeleId;
}

void WorkflowAdapter::writeFields(BinaryWriter &out, const Workflow &e,
                                  const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 8);
    w.field(0, e.id);
    w.field(1, e.libelle);
    w.field(2, e.package);
    w.field(3, e.etapes);
    w.field(4, e.config);
    w.field(5, e.isUserColor);
    w.field(6, e.color);
    w.field(7, e.icon);
}

Workflow WorkflowAdapter::readFields(const RecordReader &f) const
{
    Workflow w;
    w.id = stored::required<qint64>(f, 0);
    w.libelle = stored::required<QString>(f, 1);
    w.package = stored::optional<QString>(f, 2);
    w.etapes = stored::required<QList<ProcessStep>>(f, 3);
    w.config = stored::optional<ValueMap>(f, 4);
    w.isUserColor = stored::optional<bool>(f, 5);
    w.color = stored::optional<QString>(f, 6);
    w.icon = stored::optional<QString>(f, 7);
    return w;
}

void PageAdapter::writeFields(BinaryWriter &out, const Page &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 8);
    w.field(0, e.id);
    w.field(1, e.nom);
    w.field(2, e.icon);
    w.field(3, e.workflows);
    w.field(4, e.metriques);
    w.field(5, e.order);
    w.field(6, e.config);
    w.field(7, e.gammeModeleId);
}

Page PageAdapter::readFields(const RecordReader &f) const
{
    Page p;
    p.id = stored::required<qint64>(f, 0);
    p.nom = stored::required<QString>(f, 1);
    p.icon = stored::optional<QString>(f, 2);
    p.workflows = stored::required<QList<Workflow>>(f, 3);
    p.metriques = stored::optional<QList<Metric>>(f, 4);
    p.order = stored::optional<QString>(f, 5);
    p.config = stored::optional<PageConfig>(f, 6);
    p.gammeModeleId = stored::optional<qint64>(f, 7);
    return p;
}

void PageConfigAdapter::writeFields(BinaryWriter &out, const PageConfig &e,
                                    const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 4);
    w.field(0, e.language);
    w.field(1, e.mobileScreenSelected);
    w.field(2, e.tabletScreenSelected);
    w.field(3, e.order);
}

PageConfig PageConfigAdapter::readFields(const RecordReader &f) const
{
    PageConfig c;
    c.language = stored::any(f, 0);
    c.mobileScreenSelected = stored::optional<qint64>(f, 1);
    c.tabletScreenSelected = stored::optional<qint64>(f, 2);
    c.order = stored::optional<TableauOrderConfig>(f, 3);
    return c;
}

} // namespace tarvik
