#pragma once

// The widths of the process lists' columns: the table's from the columns' sizes and the board's
// width percentage, the cards' fixed last cell from its widest text.

#include "models/process/metric.h"

#include <QList>

#include <functional>

namespace tarvik {

// The table's widths for an available width `available` and percentage `percent`; the last
// column gets `lastWidth` (its widest text plus its margin) before the free width is shared.
// Columns without `taille` count 10 each when none has one (the sizes would sum to 0).
QList<qreal> tableColumnWidths(const QList<Metric> &columns, qreal available, qreal percent,
                               qreal lastWidth);

// The cards' last cell: 0 without columns or processes; an icon or PDF column max(taille, 28);
// a text column min(widest + 12, taille × 10).
qreal cardLastColumnWidth(const QList<Metric> &columns, int processCount, qreal widestText);

} // namespace tarvik
