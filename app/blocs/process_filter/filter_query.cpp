/*
 * Builds filter queries from filter groups and picks the groups a sheet offers. A filter's
 * condition key and its value are computed separately, by filterConditionKey and
 * filterConditionValue, and must agree on the filter's type and on the order of its
 * sub-conditions; getFilterData pairs them into maps. A group reaches it from the sheet through
 * filterQueryOf, or from the user settings through savedFilterGroup and defaultFilterQuery.
 */
#include "blocs/process_filter/filter_query.h"

#include "core/log.h"

namespace tarvik {

namespace {

const QString kWorkflowType = QStringLiteral("Workflow");
// The apostrophe is U+2019 and types are compared character by character, so a straight apostrophe
// here would stop display-order filters from being recognised.
const QString kDisplayOrderType = QString::fromUtf8("Ordre d\u2019affichage");

bool hasType(const ProcessFilter &filter, const QString &type)
{
    return filter.type && *filter.type == type;
}

bool isDateField(const ProcessFilter &filter)
{
    return filter.key.isText() && filter.key.toText() == QLatin1String("date_field");
}

// A list whose first item is null counts as no value.
Value pickedValue(const Value &picked)
{
    // Looks at the first item only: [null, 4] becomes null, while [4, null] and an empty list pass
    // through unchanged.
    if (picked.isList() && !picked.toList().isEmpty() && picked.toList().first().isNull())
        return {};
    return picked;
}

// The raw "process_filter" entry of a board: a map, or the first item of a non-empty list.
Value savedEntry(const ValueMap &settings, qint64 boardId)
{
    const Value &filters = settings.value("process_filter");
    if (!filters.isMap() || filters.toMap().isEmpty())
        return {};
    const Value &entry = filters.toMap().value(MapKey(QString::number(boardId)));
    if (entry.isList())
        return entry.toList().isEmpty() ? Value() : entry.toList().first();
    return entry;
}

} // namespace

ProcessFilterGroup allFilterGroup()
{
    ProcessFilterGroup g;
    g.id = Value(QStringLiteral("tout"));
    g.libelle = QStringLiteral("Tout");
    g.tableau = -1;
    g.isAll = true;
    return g;
}

bool isAllFilterGroup(const ProcessFilterGroup &group)
{
    return group.id.isText() && group.id.toText() == QLatin1String("tout");
}

QString getConditionKey(const ProcessFilter &filter)
{
    return QString::number(filter.workflowId) + QLatin1Char('-') + filter.key.textForm();
}

QString getProcessFilterKey(const ProcessFilter &filter)
{
    // Display order uses the bare key, a workflow filter without a value a fixed name, the rest
    // the prefixed key. With workflow 12 and key status, these are status, nomWorkflow and
    // 12-status.
    if (hasType(filter, kDisplayOrderType))
        return filter.key.textForm();
    if (hasType(filter, kWorkflowType) && filter.value.isNull())
        return QStringLiteral("nomWorkflow");
    return getConditionKey(filter);
}

ValueList getValueWithKey(const ProcessFilter &filter)
{
    if (isDateField(filter))
        return ValueList{Value(ValueList{filter.value})};
    return ValueList{filter.value};
}

QString filterConditionKey(const ProcessFilter &filter)
{
    QStringList parts{getProcessFilterKey(filter)};
    // Sub-conditions use the plain condition key whatever their type: 12-status with the
    // sub-condition 12-city gives 12-status&&12-city.
    if (filter.subCondition)
        for (const ProcessFilter &sub : *filter.subCondition)
            parts.append(getConditionKey(sub));
    return parts.join(QStringLiteral("&&"));
}

Value filterConditionValue(const ProcessFilter &filter)
{
    // Only a starting value: the type checks below replace it, and a joined key replaces the
    // result of all of them.
    Value value = isDateField(filter) ? Value(ValueList{filter.value}) : filter.value;
    if (hasType(filter, kWorkflowType))
        value = filter.value.isNull() ? filter.key : pickedValue(filter.workflowValue);
    if (hasType(filter, kDisplayOrderType))
        value = filter.metrique ? Value(*filter.metrique) : filter.value;
    const QString key = filterConditionKey(filter);
    // The list follows the order of the joined key: the filter first, then its sub-conditions.
    // Being a list it is not null, so such a filter keeps its entry even when the values inside
    // are null.
    if (key.split(QStringLiteral("&&")).size() > 1) {
        ValueList parts = getValueWithKey(filter);
        if (filter.subCondition)
            for (const ProcessFilter &sub : *filter.subCondition)
                parts.append(getValueWithKey(sub));
        value = Value(std::move(parts));
    }
    return value;
}

std::optional<ValueList> getFilterData(const ProcessFilterGroup &group)
{
    if ((group.id.isInt() && group.id.toInt() == -1) || isAllFilterGroup(group))
        return std::nullopt;
    ValueList out;
    if (!group.value)
        return out;
    for (const ProcessFilter &filter : *group.value) {
        const Value value = filterConditionValue(filter);
        ValueMap entry;
        // An empty map is still appended, so the output has as many entries as the group has
        // filters, in the same order.
        if (!value.isNull())
            entry.insert(MapKey(filterConditionKey(filter)), value);
        out.append(Value(std::move(entry)));
    }
    return out;
}

ValueList filterQueryOf(const ProcessFilterGroup &group,
                        const std::optional<TableauOrderConfig> &order)
{
    // The all-group's absent result becomes an empty list, so its query holds the sort entry
    // alone, or nothing without an order.
    ValueList out = getFilterData(group).value_or(ValueList{});
    if (order) {
        ValueMap sort;
        sort.insert(MapKey(QStringLiteral("tabcol-") + order->id),
                    order->type ? Value(*order->type) : Value());
        out.prepend(Value(std::move(sort)));
    }
    return out;
}

ValueList withoutSortEntry(ValueList queries)
{
    // The size test comes before the key is read: an empty map has no first entry, and a map with
    // several keys is not taken for a sort entry.
    if (!queries.isEmpty() && queries.first().isMap() && queries.first().toMap().size() == 1) {
        const MapKey &key = queries.first().toMap().entries().first().first;
        if (key.isText() && key.toText().startsWith(QLatin1String("tabcol-")))
            queries.removeFirst();
    }
    return queries;
}

std::optional<ProcessFilterGroup> savedFilterGroup(const ValueMap &settings, qint64 boardId)
{
    const Value entry = savedEntry(settings, boardId);
    if (!entry.isMap())
        return std::nullopt;
    try {
        return ProcessFilterGroup::fromJson(entry.toMap());
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Saved filter of board" << boardId << "unreadable:" << e.what();
        return std::nullopt;
    }
}

// Reads the id without parsing the group, so an id can come back even where savedFilterGroup gives
// none.
Value savedFilterId(const ValueMap &settings, qint64 boardId)
{
    const Value entry = savedEntry(settings, boardId);
    return entry.isMap() ? entry.toMap().value("id") : Value();
}

std::optional<ValueList> defaultFilterQuery(const ValueMap &settings, std::optional<qint64> boardId)
{
    if (!boardId)
        return std::nullopt;
    const std::optional<ProcessFilterGroup> group = savedFilterGroup(settings, *boardId);
    if (!group)
        return std::nullopt;
    // A saved all-group ends as none too, like a missing choice; a saved group without a filter
    // list gives an empty list.
    return getFilterData(*group);
}

QList<ProcessFilterGroup> filterSheetGroups(const QList<ProcessFilterGroup> &groups,
                                            const PermissionMap &permissions,
                                            const QList<MenuItem> &menuItems)
{
    if (groups.isEmpty()
        || !hasPermission(permissions, getTargetByMenuSlug(menuItems, QStringLiteral("/filters"))))
        return {};
    QList<ProcessFilterGroup> out{allFilterGroup()};
    for (const ProcessFilterGroup &g : groups) {
        const std::optional<qint64> id = g.id.isInt() ? std::optional(g.id.toInt()) : std::nullopt;
        if (hasPermission(permissions, encodePermissionKey(id, QStringLiteral("filter-"))))
            out.append(g);
    }
    return out;
}

ProcessFilterGroup currentFilterGroup(const QList<ProcessFilterGroup> &listed,
                                      const Value &storedId)
{
    // The null test keeps an unset choice from matching a listed group whose own id is null.
    for (const ProcessFilterGroup &g : listed)
        if (!storedId.isNull() && g.id == storedId)
            return g;
    return allFilterGroup();
}

std::optional<ProcessFilterGroup> withPickedValue(ProcessFilterGroup group, const Value &picked)
{
    if (!group.value)
        return std::nullopt;
    // A group with an empty list has no first filter to take the value: it is delivered as is.
    if (!group.value->isEmpty())
        (*group.value)[0] = group.value->first().copyWith(picked);
    // The group is a copy, so giving up after its first filter was changed leaves the caller's
    // group as it was.
    if (picked.isNull())
        return std::nullopt;
    return group;
}

bool isActiveFilterId(const Value &id)
{
    return !id.isNull() && !(id.isText() && id.toText() == QLatin1String("tout"));
}

} // namespace tarvik
