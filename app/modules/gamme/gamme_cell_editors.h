#pragma once

// The editor of one routine cell, by the column's data type: a one-line text, a list of the
// column's options, the equipment, users, contractors or states the company holds, and in an
// article routine the article, its quantity, its dates and its read-only figures. An editor
// never writes the routine: it hands each new value to its caller.

#include "core/value.h"
#include "models/routine/gamme.h"
#include "models/routine/gamme_cells.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarvik::gamme {

enum class CellEditorMode {
    add, // the new-row line of an ordinary routine
    edit, // a row under edit, or a cell edited in place
    article, // any line of an article routine
};

struct CellEditorArgs
{
    CellEditorMode mode = CellEditorMode::add;
    GammeMetric column;
    Value value;
    bool readOnly = false;
    // The routine's columns and the row typed so far, for the article cells.
    QList<GammeMetric> columns;
    ValueMap row;
    std::function<void(const Value &)> onChange;
    // A text is handed on when its typing ends, not at each key.
    bool commitOnFinish = false;
    // Told when the typing of a held-back cell ends (the field loses the focus, Enter).
    std::function<void()> onFinish;
};

// How long an article quantity waits after its last key before it is handed on.
inline constexpr int kQuantityDelayMs = 700;
// Whether a cell of the column is held back while it is typed (an article quantity).
bool isHeldBackCell(const GammeMetric &column, CellEditorMode mode);

// Null when the column's data type takes no editor ("number_field", "date_time_field", ...):
// the caller shows an empty box.
QWidget *makeCellEditor(const CellEditorArgs &args, const CellLookups &lookups,
                        QWidget *parent = nullptr);

// What a date editor of an article routine may choose: the first "date" column not past the
// second one's date, the second not before the first's, in a reservation routine only.
struct DateBounds
{
    std::optional<QDate> earliest;
    std::optional<QDate> latest;
};
DateBounds articleDateBounds(const QList<GammeMetric> &columns, const ValueMap &row,
                             qint64 columnId);
// The article picker's "dd/MM/yy" as the stored "yyyy-MM-dd".
QString storedArticleDate(const QString &picked);

} // namespace tarvik::gamme
