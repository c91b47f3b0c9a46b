#pragma once

// The widths of the process lists' columns: the table's from the columns' sizes and the board's
// width percentage, the cards' fixed last cell from its widest text.

#include "models/process/metric.h"

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <limits>
#include <optional>

namespace tarvik {

// The table's widths for an available width `available` and percentage `percent`; the last
// column gets `lastWidth` (its widest text plus its margin) before the free width is shared.
// Columns without `taille` count 10 each when none has one (the sizes would sum to 0).
QList<qreal> tableColumnWidths(const QList<Metric> &columns, qreal available, qreal percent,
                               qreal lastWidth);

// The cards' last cell: 0 without columns or processes; an icon or PDF column max(taille, 28);
// a text column min(widest + 12, taille × 10).
qreal cardLastColumnWidth(const QList<Metric> &columns, int processCount, qreal widestText);
// The widest text past which that cell grows no more (0 for an icon or PDF column).
qreal cardLastTextBound(const QList<Metric> &columns);

// The widest of one column's texts over a list that only grows at its end. Each row is measured
// once, and a text met before not again (a column of states repeats a few texts; in a font of
// tabular figures, numbers and dates of one form count as one text): a
// further page costs its own rows, however long the list already is. All rows are measured again
// after `forget` (the rows were replaced: another list, language or column set) or in another
// font.
class WidestText
{
public:
    using Measure = std::function<qreal(const QFontMetricsF &, const QString &)>;

    // The widest text of rows 0 to `count` - 1, `text(row)` giving a row's text. Once it
    // reaches `bound`, where the caller's width stops growing, the further rows are not
    // measured.
    qreal widest(const QFont &font, int count, const std::function<QString(int)> &text,
                 const Measure &measure, qreal bound = std::numeric_limits<qreal>::infinity());
    void forget();
    // Whether numbers and dates of one form may count as one text where the font's digits share
    // one width (the default; a measure other than the font's may not honour it).
    void setDigitsAlike(bool alike)
    {
        m_digitsAlike = alike;
        forget();
    }

private:
    std::optional<QFontMetricsF> m_metrics;
    // The texts measured, up to a bound: a column of texts that never repeat gains nothing.
    QSet<QString> m_seen;
    QFont m_font;
    bool m_digitsAlike = true;
    bool m_tabularDigits = false;
    int m_measured = 0;
    qreal m_widest = 0;
    // The bound the rows were skipped under: a higher one measures them again.
    qreal m_bound = std::numeric_limits<qreal>::infinity();
};

} // namespace tarvik
