/*
 * Turns the values entered in a form into the tab descriptors of a multi-tab step.
 * `getStepMultiple` reads from the step's config which kind of control designates the tabs and
 * hands its element ids to one of the helpers. Each helper fetches the entered values, reduces
 * their different shapes to a flat list of record ids, and looks those up in the boxes to name the
 * tabs. List values are the exception: their text is the tab, with no lookup. Nothing is cached or
 * written, so the tabs follow the values passed in.
 */
#include "services/process/process_step_multiple_service.h"

#include "core/value_ids.h"
#include "services/process/display_text.h"
#include "storages/access_boxes.h"
#include "storages/organisation_boxes.h"

#include <optional>

namespace tarvik {

namespace {

// The id tells the kinds apart: person 7 is p7, service 7 is s7 and provider 7 is plain 7, so a
// provider and a service with the same number can be tabs of one step.
// `ProcessStatusService::getStepStatus` uses this id as a path key into the raw data, so a changed
// prefix would no longer reach values stored under the old one. `targetId` keeps the id without a
// prefix.
ValueMap tab(Value id, Value targetId, Value label, const char *type)
{
    ValueMap t;
    t.insert("id", std::move(id));
    t.insert("targetId", std::move(targetId));
    t.insert("label", std::move(label));
    t.insert("type", type);
    return t;
}

// The box key of an id as the value holds it; other kinds name no record.
std::optional<MapKey> recordKey(const Value &id)
{
    if (id.isInt())
        return MapKey(id.toInt());
    if (id.isText())
        return MapKey(id.toText());
    return std::nullopt;
}

bool isEmptyText(const Value &v)
{
    return v.isText() && v.toText().isEmpty();
}

Value valueAt(const ValueMap &values, const Value &elementId)
{
    return values.value(MapKey(elementId.textForm()));
}

// Ids without a stored user are dropped without a trace, so there may be fewer tabs than ids. The
// order of the ids is kept, and an id given twice yields two tabs.
QList<ValueMap> userTabValues(const StepTabBoxes &boxes, const ValueList &ids)
{
    QList<ValueMap> out;
    for (const Value &id : ids) {
        const std::optional<MapKey> key = recordKey(id);
        if (!key)
            continue;
        if (const std::optional<User> u = boxes.users.get(*key))
            out.append(tab(QStringLiteral("p%1").arg(u->id), u->id, userFullName(*u), "personal"));
    }
    return out;
}

QList<ValueMap> providerTabValues(const StepTabBoxes &boxes, const ValueList &ids)
{
    QList<ValueMap> out;
    for (const Value &id : ids) {
        const std::optional<MapKey> key = recordKey(id);
        if (!key)
            continue;
        if (const std::optional<Provider> p = boxes.providers.get(*key))
            out.append(tab(QString::number(p->id), p->id, p->libelle, "provider"));
    }
    return out;
}

QList<ValueMap> serviceTabValues(const StepTabBoxes &boxes, const ValueList &ids)
{
    QList<ValueMap> out;
    for (const Value &id : ids) {
        const std::optional<MapKey> key = recordKey(id);
        if (!key)
            continue;
        if (const std::optional<Service> s = boxes.services.get(*key))
            out.append(tab(QStringLiteral("s%1").arg(s->id), s->id, s->libelle, "service"));
    }
    return out;
}

// A picker holds either one id as an integer or a list of ids; a value of another kind adds no
// tabs. Tabs of several elements follow each other in the order of the elements.
QList<ValueMap> userTabs(const StepTabBoxes &boxes, const ValueList &elementIds,
                         const ValueMap &values)
{
    QList<ValueMap> out;
    for (const Value &elementId : elementIds) {
        const Value v = valueAt(values, elementId);
        if (v.isInt())
            out.append(userTabValues(boxes, ValueList{v}));
        else if (v.isList())
            out.append(userTabValues(boxes, v.toList()));
    }
    return out;
}

// Accepts the three shapes a provider choice can have: a map with its ids under "companyId", a
// single integer, or a plain list. A map without such a list gives no ids.
ValueList providerIds(const Value &value)
{
    if (value.isMap()) {
        const Value &ids = value["companyId"];
        return ids.isList() ? ids.toList() : ValueList();
    }
    if (value.isInt())
        return ValueList{value};
    if (value.isList())
        return value.toList();
    return {};
}

// A map with a filled "id" stands for that one service, and its "serviceId" list is then ignored.
// Otherwise the ids come from the list's items: {"serviceId": [{"id": 8}, {"id": 9}]} gives 8 and
// 9. In a plain list, integers are ids themselves and other items are asked for their "id".
ValueList chosenServiceIds(const Value &value)
{
    ValueList out;
    if (value.isMap()) {
        const Value &id = value["id"];
        if (!id.isNull() && !isEmptyText(id))
            return ValueList{id};
        const Value &list = value["serviceId"];
        if (list.isList()) {
            for (const Value &item : list.toList())
                out.append(item["id"]);
        }
    } else if (value.isList()) {
        for (const Value &item : value.toList())
            out.append(item.isInt() ? item : item["id"]);
    }
    return out;
}

QList<ValueMap> providerTabs(const StepTabBoxes &boxes, const ValueList &elementIds,
                             const ValueMap &values)
{
    QList<ValueMap> out;
    for (const Value &elementId : elementIds)
        out.append(providerTabValues(boxes, providerIds(valueAt(values, elementId))));
    return out;
}

QList<ValueMap> serviceTabs(const StepTabBoxes &boxes, const ValueList &elementIds,
                            const ValueMap &values)
{
    QList<ValueMap> out;
    for (const Value &elementId : elementIds)
        out.append(serviceTabValues(boxes, chosenServiceIds(valueAt(values, elementId))));
    return out;
}

// Collects the ids found in one column over all rows, in row order and with duplicates kept. Rows
// with the cells 4, [5, {"id": 6}] and {"companyId": [7], "serviceId": [{"id": 8}]} give 4, 5, 6,
// 7, 8. Empty cells and cells holding text add nothing.
ValueList tableValues(const ValueMap &reference, const QList<TableauConfig> &definitions,
                      const ValueMap &values)
{
    const Value &column = reference.value("tableauChampId");
    const Value &table = reference.value("metriqueId");
    if (column.isNull() || isEmptyText(column) || table.isNull() || isEmptyText(table)
        || definitions.isEmpty())
        return {};
    const Value rows = values.value(MapKey(table.textForm()))["tableau"];
    if (!rows.isList() || rows.toList().isEmpty())
        return {};
    ValueList found;
    const MapKey cellKey(column.textForm());
    for (const Value &row : rows.toList()) {
        const Value &cell = row[cellKey];
        if (cell.isNull() || isEmptyText(cell))
            continue;
        if (cell.isList()) {
            for (const Value &item : cell.toList())
                found.append(item.isMap() ? item["id"] : item);
        } else if (cell.isMap()) {
            if (cell["companyId"].isList())
                found.append(cell["companyId"].toList());
            if (cell["serviceId"].isList()) {
                for (const Value &item : cell["serviceId"].toList())
                    found.append(item["id"]);
            }
        } else if (cell.isInt()) {
            found.append(cell);
        }
    }
    return found;
}

// Each reference names a table and one of its columns. The ids come from the table's entered rows,
// but only the column's definition in the table's config tells what kind of record they are, so a
// reference without a matching definition yields no tabs.
QList<ValueMap> tableTabs(const StepTabBoxes &boxes, const ValueList &columns,
                          const ValueMap &values, const MetricsById &elements)
{
    QList<ValueMap> out;
    for (const Value &ref : columns) {
        const ValueMap reference = ref.toMap();
        const std::optional<qint64> tableId
                = idFromValue(reference.value("metriqueId"), IdForm::Int | IdForm::Text);
        const std::optional<qint64> columnId
                = idFromValue(reference.value("tableauChampId"), IdForm::Int | IdForm::Text);
        if (!tableId || !columnId)
            continue;
        QList<TableauConfig> definitions;
        if (const Metric *table = elements.find(*tableId);
            table && table->config && table->config->tableau) {
            for (const TableauConfig &c : *table->config->tableau) {
                if (c.id == *columnId)
                    definitions.append(c);
            }
        }
        const ValueList found = tableValues(reference, definitions, values);
        if (found.isEmpty() || definitions.isEmpty())
            continue;
        for (const TableauConfig &d : definitions) {
            const QString &code = d.champ.uiControlCode;
            if (code == u"my_company_employee_simple_picker") {
                out.append(userTabValues(boxes, found));
            } else if (code == u"prestataire_simple_picker") {
                // The two settings are independent: with both on, the same ids are looked up as
                // providers first and then as services, and both sets of tabs are added.
                if (d.champ.propertyValues.value("entreprises").toBool())
                    out.append(providerTabValues(boxes, found));
                if (d.champ.propertyValues.value("services").toBool())
                    out.append(serviceTabValues(boxes, found));
            }
        }
    }
    return out;
}

QList<ValueMap> listTabs(const ValueList &elementIds, const ValueMap &values)
{
    // The first element holding non-empty text supplies all the tabs and later elements are not
    // read. "Nord;Sud" gives two tabs, whose id, target and label are each the part itself.
    for (const Value &elementId : elementIds) {
        const Value v = valueAt(values, elementId);
        if (!v.isText() || v.toText().isEmpty())
            continue;
        QList<ValueMap> out;
        for (const QString &part : v.toText().split(QLatin1Char(';'))) {
            const QString id = ProcessStepMultipleService::genKey(part, QString());
            out.append(tab(id, id, id, "list"));
        }
        return out;
    }
    return {};
}

} // namespace

bool ProcessStepMultipleService::isMultipleStep(const ProcessStep *step)
{
    return step && getStepConfig(step->config).value("isPrestataire").toBool();
}

QList<ValueMap> ProcessStepMultipleService::getStepMultiple(const StepTabBoxes &boxes,
                                                            const ProcessStep &step,
                                                            const ValueMap &values,
                                                            const MetricsById &elements)
{
    // The order of the checks below is a priority: with both "personnelControlIds" and
    // "tableauIds" filled, only the people become tabs. "prestataireId" is the one setting that
    // yields two kinds, providers before services. `elements` serves the table case alone, where
    // the column definitions are needed.
    const ValueMap config = getStepConfig(step.config);
    if (!config.value("isPrestataire").toBool())
        return {};
    auto counts = [&config](const char *key) {
        const Value &v = config.value(key);
        return v.isList() && !v.toList().isEmpty();
    };
    auto list = [&config](const char *key) {
        return config.value(key).toList();
    };
    if (counts("personnelControlIds"))
        return userTabs(boxes, list("personnelControlIds"), values);
    if (counts("prestataireId"))
        return providerTabs(boxes, list("prestataireId"), values)
                + serviceTabs(boxes, list("prestataireId"), values);
    if (counts("serviceControllerIds"))
        return serviceTabs(boxes, list("serviceControllerIds"), values);
    if (counts("tableauIds"))
        return tableTabs(boxes, list("tableauIds"), values, elements);
    if (counts("listControl"))
        return listTabs(list("listControl"), values);
    return {};
}

} // namespace tarvik
