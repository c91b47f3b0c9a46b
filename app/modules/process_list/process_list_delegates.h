/*
 * Paints a process row in two ways from the same model: as one whole card, or as separate table
 * cells. For a card, layout turns the row's tree level, the columns and the stored last width into
 * rectangles; paint and columnAt both take their places from it, so a click is tested against the
 * cells as drawn. The table's delegate works inside the rectangle it is given and asks the model's
 * roles what the cell holds. Both cast index.model() straight to ProcessListModel, so a proxy
 * model in between would break them.
 */
#pragma once

// How the process lists draw a row: a card (the colour tag indented by the tree level, then a
// cell per column) and the table's cells (indented by the level, the colour bar at the end).

#include "blocs/process_list/process_display.h"
#include "components/core/tarvik_icons.h"
#include "modules/process_list/process_list_look.h"
#include "modules/process_list/process_list_model.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>

namespace tarvik {

// Works on a copy, so the view's own font stays as it is. A card's layout and painting call it
// with the same arguments, which keeps measured and drawn widths alike.
inline QFont cellFont(const QFont &base, int pixelSize, bool bold)
{
    QFont f = base;
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// One card per row: the colour tag indented by the tree level, then a cell per column.
class ProcessCardDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only stores the width and asks for no repaint. Until it is called the last cell is 0 wide; a
    // new value also changes what the other cells share.
    void setLastWidth(qreal width) { m_lastWidth = width; }

    // The height is the same whatever the level or the texts. The extra pixel is for the divider
    // that paint draws on the row's bottom line: a padding of 6 gives 60 + 12 + 1 = 73.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        const ProcessListLook &l = processListLook();
        return {0, l.cardHeight + 2 * l.cardPadding + 1};
    }

    // The place of each column's cell in the card, and of the colour tag (empty without one).
    struct Layout
    {
        QRectF tag;
        QList<QRectF> cells;
    };
    // Walks the columns twice: the first pass adds up the fixed widths and the shares, the second
    // places the cells, with x as the running distance from the leading edge. The result has one
    // cell per column, in column order, and paint indexes it on that basis.
    Layout layout(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        const ProcessListLook &l = processListLook();
        const auto *model = static_cast<const ProcessListModel *>(index.model());
        const QList<Metric> &columns = model->columns();
        const QRect r = option.rect;
        const bool rtl = option.direction == Qt::RightToLeft;
        // Cells are laid out left to right and mirrored for a right-to-left window.
        auto place = [&](qreal x, qreal width, int top, int height) {
            const QRectF cell(r.left() + x, top, width, height);
            if (!rtl)
                return cell;
            // QRect::right() is left + width - 1, hence the + 1. In a row 400 wide starting at 0,
            // a tag at 10 with width 14 lands at 399 - 10 - 14 + 1 = 376 and ends 10 short of the
            // right edge.
            return QRectF(r.right() - x - width + 1, top, width, height);
        };
        Layout out;
        const int level = index.data(ProcessListModel::LevelRole).toInt();
        const int rowTop = r.top() + l.cardPadding;
        qreal x = 0;
        const bool numbered = !columns.isEmpty()
                && columns.first().defaultColumn == QLatin1String("processNumber");
        if (numbered) {
            // Levels 0, 1 and 2 give 10, 20 and 30 with a sideInset of 10; a level below 0 counts
            // as 0.
            const qreal indent = level < 1 ? l.sideInset : l.sideInset * (level + 1);
            out.tag = place(indent, l.tagWidth, rowTop + (l.cardHeight - l.tagHeight) / 2,
                            l.tagHeight);
            x = indent + l.tagWidth + l.tagGap;
        }
        // Fixed cells first, then the rest shared by size.
        const qreal available = r.width() - x - l.sideInset;
        const QFontMetrics metrics(cellFont(option.font, l.cardFontSize, true));
        // The process number is the key a user reads: it keeps its whole width, up to half of
        // the card.
        const bool numberFixed = numbered && columns.size() > 1 && !isIconColumn(columns.first());
        const qreal numberWidth = numberFixed
                ? std::min<qreal>(
                        metrics.horizontalAdvance(index.sibling(index.row(), 0).data().toString())
                                + 1,
                        available / 2)
                : 0;
        qreal fixed = numberFixed ? numberWidth + l.cellGap : 0;
        qreal shares = 0;
        // A fixed number is already counted in `fixed`, so the pass starts after it. The last
        // column is tested first: an icon there takes the stored width, not its own size.
        for (qsizetype c = numberFixed ? 1 : 0; c < columns.size(); ++c) {
            const bool last = c + 1 == columns.size();
            if (last)
                fixed += m_lastWidth + l.wideCellGap;
            else if (isIconColumn(columns[c]))
                fixed += std::max<qreal>(columns[c].taille.value_or(0), l.iconMinSize)
                        + l.wideCellGap;
            else
                shares += columns[c].taille.value_or(10);
        }
        // When the fixed cells need more than the card has, the shared cells shrink to 0 instead
        // of getting a negative width.
        const qreal free = std::max<qreal>(available - fixed, 0);
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const Metric &column = columns[c];
            const bool last = c + 1 == columns.size();
            qreal gap = l.cellGap;
            qreal width = 0;
            if (c == 0 && numberFixed) {
                width = numberWidth;
            } else if (last) {
                gap = l.wideCellGap;
                width = m_lastWidth;
            } else if (isIconColumn(column)) {
                gap = l.wideCellGap;
                width = std::max<qreal>(column.taille.value_or(0), l.iconMinSize);
            } else {
                // With 200 free, sizes 20 and 30 give 80 and 120; a column without a size counts
                // 10, as in the sum above. If the sizes add up to 0 there is nothing to divide by,
                // and the cell gets no width.
                width = shares > 0 ? free * column.taille.value_or(10) / shares : 0;
            }
            out.cells.append(place(x + gap, width, rowTop, l.cardHeight));
            x += gap + width;
        }
        return out;
    }

    // The column whose cell holds `point`, or -1.
    int columnAt(const QStyleOptionViewItem &option, const QModelIndex &index,
                 const QPointF &point) const
    {
        // The rectangles are already mirrored, so one test serves both directions. The tag, the
        // gaps and the padding belong to no column and give -1.
        const QList<QRectF> cells = layout(option, index).cells;
        for (qsizetype c = 0; c < cells.size(); ++c)
            if (cells[c].contains(point))
                return int(c);
        return -1;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const ProcessListLook &l = processListLook();
        const auto *model = static_cast<const ProcessListModel *>(index.model());
        const QList<Metric> &columns = model->columns();
        const QRect r = option.rect;
        const bool rtl = option.direction == Qt::RightToLeft;
        const Layout placed = layout(option, index);
        painter->save();
        // The fill covers the whole row, so the divider has to come after it; it is drawn before
        // antialiasing is switched on, which keeps the line sharp.
        painter->fillRect(r, (option.state & QStyle::State_Selected) ? l.selectedFill : l.cardFill);
        painter->setPen(l.divider);
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->setRenderHint(QPainter::Antialiasing);
        const QColor colour = index.data(ProcessListModel::ColourRole).value<QColor>();
        if (!placed.tag.isEmpty() && colour.isValid()) {
            QPainterPath path;
            path.addRoundedRect(placed.tag, l.tagRadius, l.tagRadius);
            painter->fillPath(path, colour);
        }
        const QFont font = cellFont(option.font, l.cardFontSize, true);
        painter->setFont(font);
        const QFontMetrics metrics(font);
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const Metric &column = columns[c];
            const QRectF &cell = placed.cells[c];
            const QModelIndex at = index.sibling(index.row(), int(c));
            const bool pdf = isPdfColumn(column);
            if (pdf || isIconColumn(column)) {
                const QString glyph = at.data(ProcessListModel::IconRole).toString();
                if (glyph.isEmpty())
                    continue;
                QFont icons(TarvikIcons::fontFamily());
                icons.setPixelSize(
                        pdf ? l.pdfGlyphSize
                            : int(std::max<qreal>(column.taille.value_or(0), l.iconMinSize)));
                // Font and pen change for this glyph alone: the text font is set once before the
                // loop, and without the restore the next cells would be written in the icon font.
                painter->save();
                painter->setFont(icons);
                painter->setPen(!pdf && colour.isValid() ? colour : l.text);
                painter->drawText(cell, Qt::AlignVCenter | Qt::AlignLeading, glyph);
                painter->restore();
                continue;
            }
            painter->setPen(l.text);
            const QString value = at.data().toString();
            // A text is elided at its own end: a number stays a left-to-right text in Arabic.
            painter->setLayoutDirection(value.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
            const QString text = metrics.elidedText(value, Qt::ElideRight, int(cell.width()));
            painter->drawText(cell, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                              text);
        }
        painter->restore();
    }

private:
    qreal m_lastWidth = 0;
};

// Table cells: the text indented by the tree level, and the colour bar in the last column.
class ProcessCellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const ProcessListLook &l = processListLook();
        const auto *model = static_cast<const ProcessListModel *>(index.model());
        const bool rtl = option.direction == Qt::RightToLeft;
        painter->save();
        // The model adds one column after the configured ones, which holds only the colour bar; it
        // has no text, so painting ends here.
        if (index.column() == model->columns().size()) {
            const QColor colour = index.data(ProcessListModel::ColourRole).value<QColor>();
            if (colour.isValid()) {
                const QRect r = option.rect;
                const int left = rtl ? r.left() + l.cellGap : r.right() - l.barWidth - l.cellGap;
                QPainterPath path;
                path.addRoundedRect(
                        QRectF(left, r.center().y() - l.barHeight / 2.0, l.barWidth, l.barHeight),
                        l.tagRadius, l.tagRadius);
                painter->setRenderHint(QPainter::Antialiasing);
                painter->fillPath(path, colour);
            }
            painter->restore();
            return;
        }
        // A PDF button keeps its place whatever the tree level.
        const int indent = index.data(ProcessListModel::PdfRole).toBool()
                ? 0
                : index.data(ProcessListModel::LevelRole).toInt() * l.tableLevelIndent;
        // The gap is taken off both sides, the indent only off the leading one. The text is elided
        // to what is left: level 3 with a step of 5 costs it 15 pixels.
        QRect r = option.rect.adjusted(l.cellGap, 0, -l.cellGap, 0);
        if (rtl)
            r.setRight(r.right() - indent);
        else
            r.setLeft(r.left() + indent);
        const QString glyph = index.data(ProcessListModel::IconRole).toString();
        // The glyph decides the kind of cell. An icon column without one falls to the text branch,
        // where the model gives no display text for it, so nothing is drawn.
        if (!glyph.isEmpty()) {
            const bool pdf = index.data(ProcessListModel::PdfRole).toBool();
            QFont icons(TarvikIcons::fontFamily());
            icons.setPixelSize(pdf ? l.pdfGlyphSize : l.tableFontSize + 6);
            painter->setFont(icons);
            const QColor colour = index.data(ProcessListModel::ColourRole).value<QColor>();
            painter->setPen(!pdf && colour.isValid() ? colour : l.text);
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeading, glyph);
        } else {
            const QFont font = cellFont(option.font, l.tableFontSize, false);
            painter->setFont(font);
            painter->setPen(l.text);
            const QString value = index.data().toString();
            painter->setLayoutDirection(value.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
            const QString text = QFontMetrics(font).elidedText(value, Qt::ElideRight, r.width());
            painter->drawText(r, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text);
        }
        painter->restore();
    }
};

} // namespace tarvik
