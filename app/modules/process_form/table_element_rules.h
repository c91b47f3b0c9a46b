#pragma once

// What the table element decides without a window: its columns, the shape of each cell's value
// on the way into and out of its input, the text a stored cell shows, which rows count, and how
// a row is found again in the stored list after that list changed.

#include "core/value.h"
#include "models/equipment/equipment.h"
#include "models/organisation/provider.h"
#include "models/organisation/service.h"
#include "models/people/user.h"
#include "models/process/metric.h"
#include "models/process/status.h"
#include "models/process/tableau_config.h"
#include "modules/process_form/form_element_rules.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tarvik {

class TranslationService;
struct WindowMetrics;

// The key every row carries so that it is found again whatever moved around it.
inline constexpr char kTableRowUuid[] = "_uuid";

// The element's columns, in order; none when it has no "tableau" list.
QList<TableauConfig> tableColumns(const Metric &element);

// ---- value shapes ----

// A list gives its first item (none when empty) unless `multiple`; a single value becomes a
// one-item list when `multiple`.
Value getVal(const Value &value, bool multiple);
// Each entry: a one-item list becomes its item, another list stays, a single value becomes a
// one-item list. Applied twice it gives the first form back.
std::optional<ValueMap> toggleToValueList(const std::optional<ValueMap> &map);
// The labels of the providers the value names: in the providers' order joined by ", " when
// `multiple`, else the first match; none when nothing matches.
std::optional<QString> getValueProvider(const QList<Provider> &providers, const Value &value,
                                        bool multiple);
// As getValueProvider, for values of {"id": service id} maps.
std::optional<QString> getValueService(const QList<Service> &services, const Value &value,
                                       bool multiple);

// ---- cells ----

// The code of the view that edits a cell of the column.
QString cellViewCode(const TableauConfig &column);
// The throw-away element a cell's input is given: position as id and key, the column's name
// and translations in the card layout only, its options and multiple flag, nothing mandatory.
Metric cellMetric(const TableauConfig &column, qint64 position, bool cards);
// What the cell's input starts from: the stored cell, pruned or reshaped as its view expects.
Value cellInputValue(const TableauConfig &column, const Value &cell);
// What the row keeps of a value the cell's input reported.
Value cellStoredValue(const TableauConfig &column, const Value &reported);
// A cell is valid when the whole table is, else when it holds something.
bool isCellValid(bool tableValid, const Value &cell);

// The company and user of a person cell: a map, a list starting with one, or its JSON text;
// each id the first item of a list. None without both.
std::optional<std::pair<qint64, qint64>> personCellIds(const Value &cell);

// The lists a stored cell's text is read from.
struct TableLookups
{
    QList<Status> statuses;
    QList<Equipment> equipment;
    QList<User> clientUsers; // the signed-in company's people
    QList<Provider> providers;
    QList<Service> services;
    QMap<qint64, QList<User>> companyUsers; // by company id, as the user holder keeps them

    friend bool operator==(const TableLookups &, const TableLookups &) = default;
};

struct CellDisplay
{
    QString text;
    // A person cell: its two texts, and the company whose people are still to be loaded.
    bool person = false;
    QString company;
    QString name;
    std::optional<qint64> loadUsersOf;

    friend bool operator==(const CellDisplay &, const CellDisplay &) = default;
};

// What a stored cell shows.
CellDisplay mapMetricValue(const TableLookups &lookups, const QString &typeCode, const Value &cell,
                           const ValueMap &propertyValues);

// ---- rows ----

// The rows of a stored value {"tableau": [...]}; empty for anything else.
ValueList storedRows(const Value &value);
// A row as a map: a list (how an empty row may be stored) counts as an empty row.
ValueMap rowMap(const Value &row);
// Nothing entered: every cell none or the empty text; the row's own key does not count.
bool isBlankRow(const ValueMap &row);
// The row with a new "_uuid" unless it has one.
ValueMap withRowUuid(ValueMap row);

struct KeyedRow
{
    // The row's "_uuid", or for an older row without one a key made of its content and of how
    // many equal rows come before it, so it survives a reorder.
    QString key;
    ValueMap row;

    friend bool operator==(const KeyedRow &, const KeyedRow &) = default;
};
QList<KeyedRow> keyedRows(const ValueList &rows);
// Where the row of that key is now; none once it is gone.
std::optional<qint64> rowPosition(const ValueList &rows, const QString &key);

// The table's validity flag: the form's, or true once it holds a value.
bool tableValid(bool isValid, const Value &value);
// What the required check sees: the stored value with its real rows, or none when it has none,
// so blank rows never satisfy a mandatory table.
Value requiredTableValue(const Value &stored);

enum class TableLayout { Grid, Cards };
// The grid on a desktop-wide window, the cards on a phone, the grid on anything else.
TableLayout tableLayout(const WindowMetrics &metrics);

// The column's header for the current language.
QString columnName(const TranslationService *translations, const TableauConfig &column);

} // namespace tarvik
