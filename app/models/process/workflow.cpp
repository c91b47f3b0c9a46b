/*
 * Turns the decoded JSON of a menu board into typed pages, workflows and display settings, and
 * lists the members that the storage adapters handle. Page::fromJson leads: it builds the
 * workflows first, then uses their ids to regroup the per-workflow keys of each column before
 * Metric::fromJson reads it. The Declared specialisations play no part in JSON reading; they pair
 * members with field numbers for DeclaredAdapter.
 */
#include "models/process/workflow.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

namespace {

// The objects of a list whose "id" has a value; an absent list is empty.
QList<ValueMap> objectsWithId(const ValueMap &json, const char *key)
{
    QList<ValueMap> out;
    for (const Value &item : json::optional<ValueList>(json, key, {})) {
        // Conversion comes before the id test, so it also runs on entries that the test then
        // drops. Dropping them spares Workflow::fromJson an entry that lacks its required id.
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
    // Any other shape, a list included, leaves the workflow without steps.
    if (etapes.isMap()) {
        for (const auto &[key, step] : etapes.toMap())
            w.etapes.append(json::convert<ProcessStep>(step, "etapes"));
    }
    w.id = json::required<qint64>(json, "id");
    w.libelle = json::required<QString>(json, {"aliasLibelle", "libelle"});
    w.package = json::maybe<QString>(json, "package");
    // An empty config is skipped before the read and leaves the member unset; any other value has
    // to read as a map.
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
    // Each element is a copy, so the insert below does not touch the page's JSON. With workflows 3
    // and 7, the values under workflow_3 and workflow_7 are gathered into one workflowMetric map,
    // which is why p.workflows must be filled before this loop.
    for (ValueMap element : objectsWithId(json, "metriques")) {
        ValueMap perWorkflow;
        for (const Workflow &w : p.workflows) {
            const QString key = QStringLiteral("workflow_") + QString::number(w.id);
            perWorkflow.insert(key, element.value(key));
        }
        element.insert("workflowMetric", perWorkflow);
        metriques.append(Metric::fromJson(element));
    }
    // Set even when no column was read: a parsed page holds an empty list, which operator== tells
    // apart from an unset one.
    p.metriques = metriques;

    if (json.value("config").isMap())
        p.config = PageConfig::fromJson(json.value("config").toMap());
    p.gammeModeleId = json::maybe<qint64>(json, "gamme_modele_id");
    return p;
}

// Workflows are compared in full, so a changed workflow icon makes two pages differ although the
// page's own icon does not.
bool operator==(const Page &a, const Page &b)
{
    return a.id == b.id && a.nom == b.nom && a.workflows == b.workflows
            && a.metriques == b.metriques && a.order == b.order && a.config == b.config
            && a.gammeModeleId == b.gammeModeleId;
}

template<>
struct stored::Declared<Workflow>
{
    static constexpr Fields fields{
            field(0, &Workflow::id),      field(1, &Workflow::libelle),
            field(2, &Workflow::package), field(3, &Workflow::etapes),
            field(4, &Workflow::config),  field(5, &Workflow::isUserColor),
            field(6, &Workflow::color),   field(7, &Workflow::icon),
    };
};
// The instantiation must follow the specialisation above, since the adapter has to see these
// fields when its members are generated.
template class DeclaredAdapter<Workflow>;

template<>
struct stored::Declared<Page>
{
    static constexpr Fields fields{
            field(0, &Page::id),        field(1, &Page::nom),           field(2, &Page::icon),
            field(3, &Page::workflows), field(4, &Page::metriques),     field(5, &Page::order),
            field(6, &Page::config),    field(7, &Page::gammeModeleId),
    };
};
template class DeclaredAdapter<Page>;

template<>
struct stored::Declared<PageConfig>
{
    static constexpr Fields fields{
            any(0, &PageConfig::language),
            field(1, &PageConfig::mobileScreenSelected),
            field(2, &PageConfig::tabletScreenSelected),
            field(3, &PageConfig::order),
    };
};
template class DeclaredAdapter<PageConfig>;

} // namespace tarvik
