#pragma once

// The routine value kept in a process's value map, and the rules that read and write it. A
// routine ("gamme") is shown by every "gamme_type_picker" element that names its model; those
// elements are its phases and share one table of rows. Each element's value is
//   {"<model id>": {"manoeuvres": [rows], "gammeActive": {...}, "comments": [...],
//                   "pointedManoeuvres": {row id: time}, "pointedSignataire": {row id: user}},
//    "gammeImported": type id or null}
// Every function here is pure: it takes the value map (or a copy of it) and gives the result.

#include "core/value.h"
#include "models/process/metric.h"
#include "models/routine/gamme.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik::gamme {

// A cell with nothing in it: null or an empty text.
bool isEmptyCell(const Value &v);

inline constexpr const char *kRoutineElementType = "gamme_type_picker";

// ---- routine elements and phases ----

// The routine elements of the model among `elements`, in their order.
QList<Metric> routineElements(const QList<Metric> &elements, const QString &modelKey);
// The element's configured phase ("phase_1" ... "phase_4"), none without one.
std::optional<QString> elementPhase(const Metric &element);
// The phase number of the element whose id is `key` (or the part after its last "-"): 1 to 3
// by phase, the position from 1 without a phase, 1 for "phase_4" and for an unknown key.
qint64 phaseNumber(const QList<Metric> &routine, const QString &key);
// "phase_2", "phase_3", "phase_4" for 2, 3, 4; "phase_1" for any other number.
QString phaseKey(qint64 phaseNumber);
// What a phase-3 element reads of phase 2: the "pointedManoeuvres" of the first "phase_2"
// element; none for another phase or without such an element.
std::optional<ValueMap> phase2Pointing(const QList<Metric> &routine, const ValueMap &rawData,
                                       const QString &modelKey, qint64 phaseNumber);
// Elements that a step needs filled: "phase_4" ones and required ones.
QList<Metric> requiredRoutineElements(const QList<Metric> &elements);
bool isStepGamme(const QList<Metric> &elements);
// Stop points hold unless a phase-2 or phase-3 element asks for ordered pointing.
bool stopPointsEnforced(const QList<Metric> &routine);

// ---- reading ----

// The element's entry for the model; empty when a level is missing.
ValueMap routineEntry(const ValueMap &rawData, qint64 elementId, const QString &modelKey);
// The entry's pointing maps; a missing map, or a list stored in its place, reads as empty.
ValueMap pointedTimes(const ValueMap &entry);
ValueMap pointedSigners(const ValueMap &entry);
// The text key of a row: its "id" as text.
QString rowKey(const Value &row);
// The position of the row whose id text is `key`; -1 when none.
qsizetype rowPosition(const ValueList &rows, const QString &key);

// Which element rows a read or write concerns.
struct RowScope
{
    // Only elements of this phase.
    std::optional<QString> phase = {};
    // Only the named element, through its own "gammeActive" "rawData".
    bool isPhase4 = false;
    std::optional<qint64> elementId = {};
};

// The routine's rows: each element's "manoeuvres" in element order, each id taken once.
ValueList collectRows(const ValueMap &rawData, const QList<Metric> &routine,
                      const QString &modelKey, const RowScope &scope = {});
// Writes the rows back into every element of the scope ("manoeuvres" and "gammeActive"
// "rawData"), creating missing levels; `reset` also sets "gammeImported" to null.
void writeRows(ValueMap &rawData, const QList<Metric> &routine, const QString &modelKey,
               const ValueList &rows, const RowScope &scope = {}, bool reset = false);

// ---- ids ----

// An id for a new row or concerned-equipment entry: the time in whole seconds, moved past the
// largest id in use when it is taken already, so that two additions within one second stay
// apart.
qint64 newEntryId(const ValueList &entries, qint64 nowSeconds);

// ---- pointing ----

// Gives each element without any value empty pointing maps, as the first pointing does.
void initPointedMaps(ValueMap &rawData, const QList<Metric> &routine, const QString &modelKey);
// Records the pointing of `rowId` in the elements of `phase`; in "phase_3" first takes it out of
// the "phase_2" times (their signatories stay).
void pointRow(ValueMap &rawData, const QList<Metric> &routine, const QString &modelKey,
              const QString &rowId, const QString &phase, const QString &time, qint64 userId);
// Takes the row out of every element's pointing maps.
void unpointRow(ValueMap &rawData, const QList<Metric> &routine, const QString &modelKey,
                const QString &rowId);
// Sets "isUnpointed" of the row in `rows`; its position, -1 when it is not there.
qsizetype markUnpointed(ValueList &rows, const QString &rowId, bool unpointed);
// `users` with {"id", "name"} appended.
ValueList withPointingUser(const ValueList &users, qint64 userId, const QString &name);

// ---- rows added, imported and cleared ----

// The routine's number cell for a new row: 1 for the first, else the last row's number plus 1;
// none when the last row has no integer there.
std::optional<qint64> nextRowNumber(const ValueList &rows, const QString &numberColumnId);

struct ImportedRows
{
    ValueList rows;
    // The picture ids found in image cells, in order.
    ValueList imageIds;
};
// Prepares imported rows: ids from `nowMs` plus the position, cleared pointing cells, running
// numbers or "index", and "gammeId".
ImportedRows prepareImportedRows(const ValueList &rows, const QList<GammeModeleMetrique> &model,
                                 bool isArticle, const QStringList &imageColumnIds,
                                 const std::optional<QString> &numberColumnId,
                                 const Value &importedTypeId, qint64 nowMs);
// The comment record of an import, none when there is no comment source.
ValueMap importComment(qint64 id, const std::optional<QString> &content,
                       const std::optional<Fichier> &fichier, const std::optional<Fichier> &image);
// Writes an import into every element: "phase_3" ones take the duplicate rows and comments.
void writeImport(ValueMap &rawData, const QList<Metric> &routine, const QString &modelKey,
                 const ValueList &rows, const ValueList &duplicateRows, const ValueList &comments,
                 const ValueList &duplicateComments, const Value &importedTypeId);

// ---- active routine ----

// The element's "gammeActive", missing levels created.
ValueMap &activeRecord(ValueMap &rawData, qint64 elementId, const QString &modelKey);
// Opening an element: defaults set, and "rawData" filled from `allRows` when it holds none.
void openActive(ValueMap &rawData, qint64 elementId, const QString &modelKey,
                const ValueList &allRows);
// "comment" with phase "phase_1" goes to every element; anything else to the element only.
void setActiveField(ValueMap &rawData, const QList<Metric> &routine, qint64 elementId,
                    const QString &modelKey, const QString &key, const QString &value,
                    const QString &phase);
// The concerned-equipment rows; add and update give new rows an id by newEntryId.
ValueList &concernedEquipment(ValueMap &rawData, qint64 elementId, const QString &modelKey);
void addConcern(ValueList &concern, ValueMap row, qint64 nowSeconds);
// The row replacing the one of `rowId` keeps that id; a row of no listed id is appended.
void updateConcern(ValueList &concern, ValueMap row, qint64 rowId, qint64 nowSeconds);
// False when the list was empty.
bool deleteConcern(ValueList &concern, qint64 rowId);

// The comment's attachment: `slot` "image" or "fichier" takes `file` (its id under "imageId" or
// "fichierId"), the other slot is emptied. Every element with `everywhere`, else the one.
void setAttachment(ValueMap &rawData, const QList<Metric> &routine, qint64 elementId,
                   const QString &modelKey, bool everywhere, const QString &slot,
                   const ValueMap &file);
void clearAttachment(ValueMap &rawData, const QList<Metric> &routine, qint64 elementId,
                     const QString &modelKey, bool everywhere, const QString &slot);

// ---- equipment states ----

// One item per row naming an equipment and a state, by the first "equipment_picker" and
// "etat_picker" columns; none without either column.
ValueList equipmentStateItems(const QList<GammeModeleMetrique> &columns, const ValueList &rows,
                              qint64 phaseNumber, std::optional<qint64> processId, bool forceReset);

// ---- columns ----

bool isArticleRoutine(const QList<GammeModeleMetrique> &columns);
// The first column of the data type; none without one.
std::optional<GammeMetric> firstColumn(const QList<GammeModeleMetrique> &columns,
                                       const QString &dataType);
std::optional<GammeMetric> firstColumn(const QList<GammeMetric> &columns, const QString &dataType);
QList<GammeMetric> columnsOf(const QList<GammeModeleMetrique> &links);
QStringList columnIds(const QList<GammeModeleMetrique> &columns, const QString &dataType);

} // namespace tarvik::gamme
