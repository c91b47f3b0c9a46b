#include "modules/process_list/process_columns.h"

#include "blocs/process_list/process_display.h"

#include <algorithm>

namespace tarvik {

QList<qreal> tableColumnWidths(const QList<Metric> &columns, qreal available, qreal percent,
                               qreal lastWidth)
{
    QList<qreal> widths;
    if (columns.isEmpty())
        return widths;
    const qreal room = available - 45;
    if (columns.size() == 1)
        return {std::max<qreal>(room, 0)};
    qreal total = 0;
    for (const Metric &c : columns)
        total += c.taille.value_or(0);
    // Without any size the shares would divide by zero: every column then counts 10.
    if (total <= 0)
        total = 10.0 * columns.size();
    qreal sum = 0;
    for (qsizetype i = 0; i + 1 < columns.size(); ++i) {
        const qreal w = columns[i].taille.value_or(10) * percent / total * available / 100;
        widths.append(w);
        sum += w;
    }
    widths.append(lastWidth);
    sum += lastWidth;
    const qreal extra = room - sum;
    if (extra > 0)
        for (qsizetype i = 0; i + 1 < widths.size(); ++i)
            widths[i] += extra / (widths.size() - 1);
    return widths;
}

qreal cardLastColumnWidth(const QList<Metric> &columns, int processCount, qreal widestText)
{
    if (columns.isEmpty() || processCount == 0)
        return 0;
    const Metric &last = columns.last();
    if (isIconColumn(last) || isPdfColumn(last))
        return std::max<qreal>(last.taille.value_or(0), 28);
    return std::min<qreal>(widestText + 12, last.taille.value_or(10) * 10);
}

qreal cardLastTextBound(const QList<Metric> &columns)
{
    if (columns.isEmpty() || isIconColumn(columns.last()) || isPdfColumn(columns.last()))
        return 0;
    return columns.last().taille.value_or(10) * 10 - 12;
}

namespace {

// Tabular figures, the rule in interface fonts, all take one advance and are not kerned.
bool hasTabularDigits(const QFontMetricsF &metrics)
{
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char d = '1'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(d)) != zero)
            return false;
    return true;
}

// The text with its digits as zeros: in a font of tabular figures it is exactly as wide, and
// numbers, dates and times of one form share one measurement.
QString digitShape(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'1' && c <= u'9')
            c = u'0';
    return out;
}

} // namespace

qreal WidestText::widest(const QFont &font, int count, const std::function<QString(int)> &text,
                         const Measure &measure, qreal bound)
{
    if (!m_metrics || font != m_font || count < m_measured
        || (bound > m_bound && m_widest >= m_bound)) {
        forget();
        m_font = font;
        m_metrics.emplace(font);
        m_tabularDigits = m_digitsAlike && hasTabularDigits(*m_metrics);
    }
    m_bound = bound;
    if (m_widest >= bound) {
        m_measured = std::max(m_measured, count);
        return m_widest;
    }
    constexpr qsizetype kSeenBound = 1024;
    for (; m_measured < count && m_widest < bound; ++m_measured) {
        const QString shown = text(m_measured);
        if (shown.isEmpty())
            continue;
        const QString key = m_tabularDigits ? digitShape(shown) : shown;
        if (m_seen.contains(key))
            continue;
        if (m_seen.size() < kSeenBound)
            m_seen.insert(key);
        m_widest = std::max(m_widest, measure(*m_metrics, shown));
    }
    // Rows past the bound could not widen what the caller shows.
    if (m_widest >= bound)
        m_measured = std::max(m_measured, count);
    return m_widest;
}

void WidestText::forget()
{
    m_metrics.reset();
    m_seen.clear();
    m_measured = 0;
    m_widest = 0;
    m_bound = std::numeric_limits<qreal>::infinity();
}

} // namespace tarvik
