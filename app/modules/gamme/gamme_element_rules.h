#pragma once

// What the routine element of a process form decides before it draws: the columns it shows on
// this device, the imported routine type and its unlocking flag, the comment, the lines of the
// routine table with their numbers and flags, the new-row button, the import choice, the
// automatic fill, the completeness of the pointing and the lines of the concerned-equipment
// table. Plain functions over the holders' states, so that the views only draw what they give.

#include "blocs/gamme/gamme_bloc.h"
#include "core/value.h"
#include "models/equipment/equipment.h"
#include "models/process/metric.h"
#include "models/process/process.h"
#include "models/process/status.h"
#include "models/routine/gamme.h"
#include "models/routine/gamme_cells.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik::gamme {

// The element's columns: the stored ones, those of "metriqueSelection" when it names any, and
// only those marked for this kind of screen (a missing configuration hides a column).
QList<GammeModeleMetrique> shownColumns(const QList<GammeModeleMetrique> &stored,
                                        const Metric &element, bool mobile);

// An integer as is, a text read as an integer; none otherwise.
std::optional<qint64> gammeTypeIdOf(const Value &value);
// The unlocking flag of the routine type last imported into the routine.
bool importedTypeUnlocks(const GammeState &state, const QString &modelKey,
                         const Value &firstElementValue);
// The routine's comment: the first element's "gammeActive" "comment" (a list's first map).
QString routineComment(const Value &firstElementValue, const QString &modelKey);

// Whether a value counts as empty: none, false, a blank text, 0, an empty list or map.
bool isEmptyRoutineValue(const Value &value);

struct TableInputs
{
    QList<GammeModeleMetrique> columns;
    QString modelKey;
    Metric element;
    // The element's own value: model key -> routine entry.
    ValueMap elementValue;
    // The first element's value, or the active routine's row list.
    Value rowSource;
    std::optional<ValueMap> phase2;
    qint64 phase = 1;
    bool readOnly = false;
    bool isArticle = false;
    bool stopPoints = true;
    bool activeRoutine = false;
    bool isDeconsignation = false;
};

bool isPhase3Element(const Metric &element);
bool isPhase4Element(const Metric &element);

struct TableLine
{
    ValueMap row;
    qint64 number = 0;
    bool unpointed = false;
    bool pointable = true;
    bool editable = false;
    // The row is under edit (its editors show the row held in the routine holder).
    bool editing = false;
};

struct TableRows
{
    // The rows as stored, which deletions start from.
    ValueList stored;
    // Every row to show before the search, with the pointing columns filled.
    ValueList all;
    ValueMap times;
    ValueMap signers;
    QList<TableLine> lines;
};

// The lines of the table for the search, with the rows under edit of `gammeRowEdit`.
TableRows tableRows(const TableInputs &inputs, const SearchState &search,
                    const CellLookups &lookups, const ValueList &usersPointedGamme,
                    const ValueMap &gammeRowEdit);
// Whether the new-row line shows: phase 1 only.
bool showsNewRowLine(const TableInputs &inputs);
// Whether the header's last cell holds the import and delete menu.
bool showsActionMenu(const TableInputs &inputs);

// The rows left after deleting `rowId`, renumbered by the order column, and the removed index.
struct DeletedRows
{
    ValueList rows;
    std::optional<qint64> removedIndex;
};
DeletedRows deleteRow(const ValueList &all, const Value &rowId,
                      const QList<GammeModeleMetrique> &columns);

// The new-row button: the values are not empty; in a reservation routine with two dates both
// dates once either is typed.
bool isBtnAddValid(const QList<GammeModeleMetrique> &columns, const ValueMap &values,
                   bool isArticle);
// The order column of new and imported rows: the first "number_field" column.
std::optional<qint64> orderColumnId(const QList<GammeModeleMetrique> &columns);

// What an import choice names, found in the loaded lists.
struct ImportSource
{
    ValueList rows;
    QString id;
    QString label;
    bool isGammeType = false;
    std::optional<GammeType> type;
    std::optional<GammeRelease> release;
};
std::optional<ImportSource> resolveImport(const QList<GammeType> &types,
                                          const QList<GammeRelease> &releases,
                                          const ValueMap &choice);
ValueMap importChoice(const GammeType &type);
ValueMap importChoice(const GammeRelease &release);
bool isChosen(const ValueMap &pending, const ValueMap &choice);

// The routine types associated with the process's chosen equipment, or article.
QList<GammeType> associatedTypes(const QList<GammeType> &validTypes, const Process &process,
                                 bool articleMode);

// The routine element's completeness (the colour of its title and its required message).
bool isGammeValid(const Metric &element, bool isArticle, qint64 phase, const ValueList &rows,
                  const ValueMap &times, const ValueMap &validator, bool ownValid);

// The element's value after a point-all: its routine entry with the two pointing maps.
ValueMap withPointingMaps(const ValueMap &elementValue, const QString &modelKey,
                          const ValueMap &times, const ValueMap &signers);

// One line of the concerned-equipment table, read from a stored entry.
struct ConcernLine
{
    std::optional<qint64> id;
    std::optional<Equipment> item;
    std::optional<Status> state;
    QString itemText;
    QString stateText;
    bool saved = false;
    bool editing = false;

    bool complete() const { return !itemText.isEmpty() && !stateText.isEmpty(); }
};
// The stored entries as saved lines, then one new line.
QList<ConcernLine> concernLines(const ValueList &entries, const QList<Equipment> &equipment,
                                const QList<Equipment> &articles, const QList<Status> &statuses);
// The entry an event carries for a line.
ValueMap concernEntry(const ConcernLine &line);

} // namespace tarvik::gamme
