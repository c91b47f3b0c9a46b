#pragma once

// What the process lists show of a process: the flat map of display values every card and table
// cell reads, the column of a board for the device, and each cell's text.

#include "models/process/metric.h"
#include "models/process/process.h"
#include "models/process/workflow.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// A copy of `rawDataDetail` (mapped from `rawData` when the server sent it empty) with the ten
// fixed entries ("processNumber", "nomWorkflow", "etat",
// "lastModifyBy", "lastTimeModifyAt", "lastDateModifyAt", "lastValidateBy", "lastValidateAt",
// "createdBy", "icone") written over it.
ValueMap processDisplayValues(const Process &process);

// The same values read one at a time, without making the map: a board measures one column of
// thousands of rows, and a map per row cost more than its texts.
class ProcessDisplay
{
public:
    explicit ProcessDisplay(const Process &process) : m_process(&process) { }
    // Over a map made already by processDisplayValues.
    ProcessDisplay(const ValueMap &values) : m_values(&values) { }

    // The value of `key`, or a null Value.
    Value value(const QString &key) const;

private:
    const Process *m_process = nullptr;
    const ValueMap *m_values = nullptr;
    // The details mapped from "rawData", made at the first look when "rawDataDetail" is empty.
    mutable std::optional<ValueMap> m_mapped;
};

// While one lives on the thread, the board's date texts are made local through the zone's offset
// worked out once per day of the dates met: each conversion of its own reads the system's zone
// again, and a board measures the dates of thousands of rows in one loop. For such a loop only:
// the next one reads the zone again.
class LocalTimeBatch
{
public:
    LocalTimeBatch();
    ~LocalTimeBatch();
    LocalTimeBatch(const LocalTimeBatch &) = delete;
    LocalTimeBatch &operator=(const LocalTimeBatch &) = delete;

    // The innermost batch living on the thread, or none.
    static LocalTimeBatch *current();
    // The date and time QDateTime::toLocalTime gives `dateTime`, in a value whose time spec may
    // be another: only the fields are for reading.
    QDateTime toLocal(const QDateTime &dateTime);

private:
    LocalTimeBatch *m_outer;
    // Per day since the epoch, in UTC: the zone's offset over the whole day, or none when it
    // changes within the day.
    QHash<qint64, std::optional<int>> m_offsets;
};

// The board's columns for the device: `mobile` ones on a phone, `tablet` ones elsewhere, by
// `idx` (a column without one last, in the board's order).
QList<Metric> boardColumns(const std::optional<Page> &page, bool phone);

// The list's width as a percentage of the screen: 100 when the board says nothing.
qint64 boardScreenPercent(const std::optional<Page> &page, bool phone);

// The key of the column's entry for the process's workflow: its "id", else its "ext".
std::optional<QString> columnKey(const Metric &column, const Process &process);

// What a column reads of the processes of one workflow: the key of its entry (columnKey), the
// keys of that entry's translations and equipment path, and the entry's "data_type". A board
// works them out once per workflow, not once per cell.
struct ColumnEntry
{
    std::optional<QString> key;
    QString languageKey;
    QString equipmentKey;
    QString dataType;

    static ColumnEntry of(const Metric &column, qint64 workflowId);
};

// The text a cell shows: the value translated, the status label for "etat" translated with the
// "language" map of the process's status map (`lastStatus`), "validate_at" reformatted. Empty for
// a value that is not a text.
QString cellText(const Metric &column, const Process &process, const ProcessDisplay &display,
                 const QString &language);
QString cellText(const Metric &column, const ColumnEntry &entry, const Process &process,
                 const ProcessDisplay &display, const QString &language);

// What a row shows of a process whose workflow fills none of the board's columns: its number
// and its workflow's name.
QString foreignRowText(const Process &process);

// The user's equipment display settings: how much of an equipment path a cell shows.
struct EquipmentPathCut
{
    Value valueHidden;
    Value valueDisplay;
};

// The cell text with an equipment column's path in place of the stored text: the path of the
// list under the column key followed by "-equipement". The cards follow "equipment_picker"
// columns only, and an empty list stands for the text itself; the table also follows
// "pointer_field" columns, and only a list that is not empty.
QString withEquipmentPath(const QString &text, const Metric &column, const Process &process,
                          const ProcessDisplay &display, const EquipmentPathCut &cut, bool table);
QString withEquipmentPath(const QString &text, const ColumnEntry &entry,
                          const ProcessDisplay &display, const EquipmentPathCut &cut, bool table);

// The names of a process's PDF files, from the last segment of each entry's "path" ("PDF"
// without one), and the paths themselves (empty when absent), in the list's order.
struct ProcessPdf
{
    QString path;
    QString name;
};
QList<ProcessPdf> processPdfs(const Process &process);

// Whether the column shows an icon or a PDF button instead of a text.
bool isIconColumn(const Metric &column);
bool isPdfColumn(const Metric &column);

// The per-column search map sent as "filter": none for an empty search.
std::optional<ValueMap> columnSearchFilter(const QList<Metric> &columns, const QString &search,
                                           const QString &language);

} // namespace tarvik
