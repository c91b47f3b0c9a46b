#pragma once

// The filter queries a process list sends as "filterQueries": one map per filter of the chosen
// group, keyed by the filter's condition, and the board's sort order in front. Plain functions,
// shared by the filter sheet and the list's saved filter.

#include "core/value.h"
#include "models/access/menu_item.h"
#include "models/access/permission_rules.h"
#include "models/process/tableau.h"

#include <optional>

namespace tarvik {

// The group that lists every process.
ProcessFilterGroup allFilterGroup();
bool isAllFilterGroup(const ProcessFilterGroup &group);

// "workflowId-key", as in 12-status.
QString getConditionKey(const ProcessFilter &filter);
// The key of one filter's condition, without its sub-conditions.
QString getProcessFilterKey(const ProcessFilter &filter);
// A one-item list holding the filter's value ("date_field" values wrapped once more).
ValueList getValueWithKey(const ProcessFilter &filter);
// The condition key with its sub-conditions joined by "&&".
QString filterConditionKey(const ProcessFilter &filter);
// The value sent under the condition key; null when absent.
Value filterConditionValue(const ProcessFilter &filter);
// One map per filter of the group (empty for a filter without value); none for the all-group
// and for a group whose id is -1.
std::optional<ValueList> getFilterData(const ProcessFilterGroup &group);
// The list the sheet delivers: the sort entry of `order` in front, then the group's maps.
ValueList filterQueryOf(const ProcessFilterGroup &group,
                        const std::optional<TableauOrderConfig> &order);

// The queries without the sort entry in front, for a list that puts the board's order there
// itself.
ValueList withoutSortEntry(ValueList queries);

// The saved choice of a board in the user settings ("process_filter" -> board id as text ->
// first item of its list), none when there is none or it cannot be read.
std::optional<ProcessFilterGroup> savedFilterGroup(const ValueMap &settings, qint64 boardId);
// The id of that choice, or null.
Value savedFilterId(const ValueMap &settings, qint64 boardId);
// The filter maps a board's list starts with; none without a board or a saved choice.
std::optional<ValueList> defaultFilterQuery(const ValueMap &settings,
                                            std::optional<qint64> boardId);

// The rows of the filter sheet: none without a right on the "/filters" menu entry; otherwise the
// all-group, then the board's groups the user has a "filter-" right on, in the server's order.
QList<ProcessFilterGroup> filterSheetGroups(const QList<ProcessFilterGroup> &groups,
                                            const PermissionMap &permissions,
                                            const QList<MenuItem> &menuItems);
// The listed group of the stored id, else the all-group.
ProcessFilterGroup currentFilterGroup(const QList<ProcessFilterGroup> &listed,
                                      const Value &storedId);
// What the value sheet's end does to a "Workflow" group: its first filter takes `picked`; none
// when there is nothing to deliver (no filter list, or nothing picked).
std::optional<ProcessFilterGroup> withPickedValue(ProcessFilterGroup group, const Value &picked);

// Whether a stored choice id marks an active filter (present and not "tout").
bool isActiveFilterId(const Value &id);

} // namespace tarvik
