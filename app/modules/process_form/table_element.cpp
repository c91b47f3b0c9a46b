/*
 * Shows a table element of a step form: its stored rows plus a row of inputs, as a grid or as
 * cards. TableElementView takes the element's inputs, picks the layout and passes it one snapshot
 * through refresh(); the layout compares it with the last one and redraws what differs. The row
 * being composed lives in the TableauBloc under the element's id, while a row under edit stays in
 * the layout until it is saved. Writes go back through addRow(), updateRow() and removeRow() as
 * engine events. setInputs() must come first, since it chooses the row store the rest relies on.
 */
#include "modules/process_form/table_element.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/status/status_cubit.h"
#include "blocs/user/user_bloc.h"
#include "components/core/busy_indicator.h"
#include "components/core/tarvik_icons.h"
#include "components/layout/responsive.h"
#include "components/shared/buttons.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/process/process_log.h"
#include "modules/process_form/process_form_names.h"
#include "modules/process_form/process_form_registration.h"
#include "modules/process_form/process_form_view.h"
#include "modules/process_form/table_element_look.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStaticText>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The layout installs itself on the view, so the view must not have a layout yet. The view then
// owns it.
QVBoxLayout *tableColumn(QWidget *view, int spacing = 0)
{
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A person column shows two things, the company and the person. It therefore has two parts in the
// grid, twice the width limits, and two lines on a card.
bool isPersonColumn(const TableauConfig &column)
{
    return column.champ.uiControlCode == u"company_employee_simple_picker";
}

bool isLabelColumn(const TableauConfig &column)
{
    return column.champ.uiControlCode == u"libelle";
}

// A style sheet rule that tests a dynamic property is not evaluated again when the property
// changes, so the widget is unpolished and polished by hand. That is costly, hence the early
// return. A property that was not set yet reads as false, so a first call with false does nothing.
void setInvalid(QWidget *widget, bool invalid)
{
    if (widget->property("invalid").toBool() == invalid)
        return;
    widget->setProperty("invalid", invalid);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// The icon is a character of the icon font set as the button's text, so its size and colour come
// from the style rules for `kind`. The parent owns the button.
QToolButton *glyphButton(const char *kind, const char *icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setProperty("kind", QString::fromLatin1(kind));
    button->setText(QString(TarvikIcons::getIconData(QString::fromLatin1(icon))));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The cell's text in a stored row, with the users still to be loaded asked for.
CellDisplay displayOf(TableElementView &host, const TableLookups &lookups,
                      const TableauConfig &column, const ValueMap &row)
{
    // Stored rows are maps keyed by the column's id written as a decimal string: the cell of
    // column 42 is under "42".
    const MapKey key(QString::number(column.id));
    // A row without this column still says whether it is a person cell, so that a card draws the
    // two lines of company and person rather than a single one.
    if (!row.contains(key)) {
        CellDisplay empty;
        empty.person = isPersonColumn(column);
        return empty;
    }
    CellDisplay shown = mapMetricValue(lookups, column.champ.uiControlCode, row.value(key),
                                       column.champ.propertyValues);
    // The names may not be loaded yet. The host asks for them, and when the user list changes its
    // watch calls refresh(), which comes back here with the names available.
    if (shown.loadUsersOf)
        host.askUsersOf(*shown.loadUsersOf);
    return shown;
}

// Asks before a stored row goes; without the window's notices it goes at once.
void confirmRowRemoval(const TableElementView &host, std::function<void()> confirmed)
{
    // `confirmed` may run before this returns, when there are no notices, or much later from the
    // dialog. Callers must therefore guard their own pointer in it and check again that the row
    // exists.
    Notify *notify = host.notify();
    if (!notify) {
        confirmed();
        return;
    }
    ActionDialog dialog;
    dialog.title = uiKey(u"Supprimer").toString();
    dialog.actionLabel = uiKey(u"Supprimer").toString();
    dialog.content = [](QWidget *parent) -> QWidget * {
        auto *text = new QLabel(uiText(u"Voulez-vous vraiment supprimer la ligne ?"), parent);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        return text;
    };
    notify->showActionDialog(std::move(dialog), std::move(confirmed));
}

} // namespace

// ---- TableGridRow, TableGridBody

// A stored row of the grid as it is painted: each cell's texts (a person cell has two), with
// their natural widths measured once and their layout made at the row's first paint.
struct TableGridRow
{
    // One text of a cell. `advance` is its width in pixels on a single line and depends on the
    // font alone; `shaped` also depends on the column's width and holds good just while `laidOut`
    // is set.
    struct Part
    {
        QString text;
        int advance = 0;
        QStaticText shaped;
        bool laidOut = false;
    };
    // Outer index the data column, inner index the part: a table of text, person and text columns
    // gives sizes 1, 2 and 1.
    QList<QList<Part>> cells;
    int height = -1; // with its divider; -1 until measured for the columns' widths
    // Set by TableGridBody::stack(), so it means nothing until the row has been given to the body.
    int top = 0;
};

// The stored rows of the grid, painted by one widget under the headers. A long table holds
// rows times columns of cells: as widgets in the grid's layout they made each opening, each
// added row and each scroll lay out and paint thousands of children.
class TableGridBody final : public QWidget
{
public:
    explicit TableGridBody(QWidget *parent) : QWidget(parent)
    {
        // stack() computes the exact size and fixes it; the layout must neither stretch nor
        // squeeze the body, or the columns would leave their headers.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The cells' texts, measured for the body's font.
    void fill(TableGridRow &row, const QList<QStringList> &texts) const
    {
        // Texts that did not change keep their width and their layout, so updating one cell of a
        // row costs one measurement. A changed text sets the row's height back to -1, and the row
        // must then go through setRows() to be measured and stacked again.
        const QFontMetrics metrics(font());
        row.cells.resize(texts.size());
        for (qsizetype c = 0; c < texts.size(); ++c) {
            QList<TableGridRow::Part> &parts = row.cells[c];
            parts.resize(texts.at(c).size());
            for (qsizetype i = 0; i < parts.size(); ++i) {
                TableGridRow::Part &part = parts[i];
                if (part.text == texts.at(c).at(i))
                    continue;
                part.text = texts.at(c).at(i);
                part.advance = part.text.isEmpty() ? 0 : metrics.horizontalAdvance(part.text);
                part.laidOut = false;
                row.height = -1;
            }
        }
    }

    // The data columns' widths, in order, as the headers above take them.
    void setColumns(const QList<int> &widths)
    {
        // Wrapping depends on the widths, so new ones invalidate the heights and layouts of the
        // rows held. Equal widths return early and keep them.
        if (widths == m_widths)
            return;
        m_widths = widths;
        forget();
    }
    QList<int> columns() const { return m_widths; }

    // The leading column of each row's edit and delete controls: `width` 0 shows none.
    void setActions(int width, std::function<void(qsizetype row, bool remove)> pressed)
    {
        // The callback is replaced even when the width stays the same, since the new one may
        // capture something else. A new width moves the cells and can change the rows' least
        // height, so the rows are measured again.
        m_pressedAction = std::move(pressed);
        if (width == m_lead)
            return;
        m_lead = width;
        forget();
    }
    int actionsWidth() const { return m_lead; }
    // The edit (or delete) control of a row, in the body's coordinates; empty without one.
    QRect actionRect(qsizetype index, bool remove) const
    {
        // The index may be -1, as from a failed indexOf(), and then gives an empty rectangle that
        // contains no point. With a leading width of 80, edit takes x 0 to 39 and delete 40 to 79;
        // visualRect() mirrors both for a right-to-left layout. The last pixel line of the row is
        // left to the divider.
        if (m_lead <= 0 || index < 0 || index >= m_rows.size())
            return {};
        const TableGridRow &row = *m_rows.at(index);
        const int half = m_lead / 2;
        return QStyle::visualRect(layoutDirection(), rect(),
                                  QRect(remove ? half : 0, row.top, half, row.height - 1));
    }

    // The row objects are shared with TableauLandscape, which refills them in place through
    // fill(). Setting them again is cheap: stack() measures just those whose height is -1.
    void setRows(QList<std::shared_ptr<TableGridRow>> rows)
    {
        m_rows = std::move(rows);
        stack();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // The widths measured for the old font are wrong for the new one, so they are taken again
        // before forget() measures the heights from them. A change of direction needs the same
        // reset because the direction is part of each text's layout.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
            const QFontMetrics metrics(font());
            for (const std::shared_ptr<TableGridRow> &row : std::as_const(m_rows))
                for (QList<TableGridRow::Part> &parts : row->cells)
                    for (TableGridRow::Part &part : parts)
                        part.advance
                                = part.text.isEmpty() ? 0 : metrics.horizontalAdvance(part.text);
            forget();
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_lead <= 0 || !m_pressedAction || event->button() != Qt::LeftButton)
            return;
        const QPoint at = event->position().toPoint();
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            for (const bool remove : {false, true}) {
                if (actionRect(i, remove).contains(at)) {
                    // Called last: the press may rebuild the rows.
                    const auto pressed = m_pressedAction;
                    // A copy of the callback is called, because rebuilding the rows may replace
                    // m_pressedAction through setActions() while the call is still running.
                    pressed(i, remove);
                    return;
                }
            }
        }
    }

    void paintEvent(QPaintEvent *event) override
    {
        // Paints just the rows that meet the exposed area. The binary search relies on the tops
        // set by stack() growing from row to row. With three rows 40 high at 0, 40 and 80 and an
        // area starting at 40, row 0 ends at 40 and is skipped, and row 1 is the first one drawn.
        const QRect area = event->rect();
        const auto first = std::upper_bound(m_rows.cbegin(), m_rows.cend(), area.top(),
                                            [](int y, const std::shared_ptr<TableGridRow> &row) {
                                                return y < row->top + row->height;
                                            });
        const TableElementLook &look = tableElementLook();
        QPainter painter(this);
        painter.setPen(look.text);
        QTextOption option(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading));
        option.setTextDirection(layoutDirection());
        option.setWrapMode(QTextOption::WordWrap);
        // The controls are characters of the icon font, so they need a font of their own, put on
        // the painter between save() and restore() for the two glyphs alone.
        QFont glyphs(TarvikIcons::fontFamily());
        glyphs.setPixelSize(look.actionGlyphSize);
        const QString edit = QString(TarvikIcons::getIconData(QStringLiteral("icon-modifier")));
        const QString bin = QString(TarvikIcons::getIconData(QStringLiteral("icon-poubelle")));
        for (auto it = first; it != m_rows.cend() && (*it)->top <= area.bottom(); ++it) {
            TableGridRow &row = **it;
            if (m_lead > 0) {
                const qsizetype index = it - m_rows.cbegin();
                painter.save();
                painter.setFont(glyphs);
                painter.setPen(look.actionGlyph);
                painter.drawText(actionRect(index, false), Qt::AlignCenter, edit);
                painter.setPen(look.deleteGlyph);
                painter.drawText(actionRect(index, true), Qt::AlignCenter, bin);
                painter.restore();
            }
            // The data cells start after the controls' column; x is counted from the left here and
            // mirrored by visualRect() for right-to-left.
            int x = m_lead;
            // Both limits are checked because the rows and the widths are set by separate calls
            // and can differ in number for a moment.
            for (qsizetype c = 0; c < row.cells.size() && c < m_widths.size(); ++c) {
                const int parts = int(row.cells.at(c).size());
                for (int i = 0; i < parts; ++i) {
                    const QRect inner
                            = QStyle::visualRect(layoutDirection(), rect(), partRect(row, x, c, i))
                                      .adjusted(look.cellPadding, look.cellPadding,
                                                -look.cellPadding, -look.cellPadding);
                    TableGridRow::Part &part = row.cells[c][i];
                    if (part.text.isEmpty() || inner.width() <= 0)
                        continue;
                    // Laying out a text is the expensive part, so it waits until the row first
                    // comes into view and is then kept until fill() or forget() clears the flag.
                    // It is prepared for the body's own font, the one the painter starts with and
                    // measure() uses.
                    if (!part.laidOut) {
                        part.shaped.setTextFormat(Qt::PlainText);
                        part.shaped.setTextOption(option);
                        part.shaped.setTextWidth(inner.width());
                        part.shaped.setText(part.text);
                        part.shaped.prepare(QTransform(), font());
                        part.laidOut = true;
                    }
                    // A text taller than the row's greatest height is cut at its bottom.
                    const bool cut = part.shaped.size().height() > inner.height();
                    if (cut) {
                        painter.save();
                        painter.setClipRect(inner, Qt::IntersectClip);
                    }
                    // Centred in a row taller than its text, beside its controls.
                    QPointF at = inner.topLeft();
                    if (!cut)
                        at.ry() += (inner.height() - part.shaped.size().height()) / 2;
                    painter.drawStaticText(at, part.shaped);
                    if (cut)
                        painter.restore();
                }
                x += m_widths.at(c);
            }
            // The divider is the last pixel line of the row, the one that partRect() and
            // actionRect() leave out of their heights.
            painter.fillRect(QRect(0, row.top + row.height - 1, width(), 1), look.line);
        }
    }

private:
    // The last part takes what the division leaves over, so the parts fill the column exactly. A
    // person column 301 wide gives parts of 150 and 151.
    QRect partRect(const TableGridRow &row, int x, qsizetype column, int part) const
    {
        const int parts = int(row.cells.at(column).size());
        const int partWidth = m_widths.at(column) / parts;
        const int w = part + 1 == parts ? m_widths.at(column) - part * partWidth : partWidth;
        return {x + part * partWidth, row.top, w, row.height - 1};
    }

    // Returns the height the row needs at the current column widths, divider included. It starts
    // from one line of text, so a row of empty cells still has the height of a line.
    int measure(const TableGridRow &row) const
    {
        const TableElementLook &look = tableElementLook();
        const QFontMetrics metrics(font());
        int tallest = metrics.height();
        for (qsizetype c = 0; c < row.cells.size() && c < m_widths.size(); ++c) {
            const int parts = int(row.cells.at(c).size());
            for (int i = 0; i < parts; ++i) {
                const TableGridRow::Part &part = row.cells.at(c).at(i);
                // The room is what remains of the part inside its padding: a column of 200 with
                // two parts and a padding of 8 leaves 100 - 16 = 84. It is kept at 1 or more so
                // that a very narrow column still gives a valid width to wrap in.
                const int room = std::max(1, m_widths.at(c) / parts - 2 * look.cellPadding);
                // Most texts fit on one line: only the others are wrapped to be measured.
                if (part.advance <= room && !part.text.contains(u'\n'))
                    continue;
                // The rectangle is made over a million pixels high so that the width alone limits
                // the text and the full wrapped height comes back.
                tallest = std::max(tallest,
                                   metrics.boundingRect(QRect(0, 0, room, 1 << 20),
                                                        Qt::TextWordWrap, part.text)
                                           .height());
            }
        }
        // The padding counts above and below, and the 1 is the divider. The limit cuts off long
        // texts; paintEvent() clips those to the row.
        const int shown = std::min(tallest + 2 * look.cellPadding + 1, look.rowMaxHeight);
        // A row with its controls is a full target high.
        return m_lead > 0 ? std::max(shown, look.actionWidth + 1) : shown;
    }

    // Drops what depends on the columns' widths, the heights and text layouts, and keeps the texts
    // and their single-line widths. The rows are measured again at once, but their texts are laid
    // out when next painted.
    void forget()
    {
        for (const std::shared_ptr<TableGridRow> &row : std::as_const(m_rows)) {
            row->height = -1;
            for (QList<TableGridRow::Part> &parts : row->cells)
                for (TableGridRow::Part &part : parts)
                    part.laidOut = false;
        }
        stack();
    }

    // Gives the rows their tops and the body its size. Heights of 41, 61 and 41 give tops of 0, 41
    // and 102 and a body 143 high. Rows that already have a height are not measured again, so
    // adding one row to a long table measures one row.
    void stack()
    {
        int top = 0;
        for (const std::shared_ptr<TableGridRow> &row : std::as_const(m_rows)) {
            if (row->height < 0)
                row->height = measure(*row);
            row->top = top;
            top += row->height;
        }
        int width = m_lead;
        for (int w : std::as_const(m_widths))
            width += w;
        setFixedSize(width, top);
        update();
    }

    QList<int> m_widths;
    QList<std::shared_ptr<TableGridRow>> m_rows;
    // Width of the controls' column, 0 when the rows have no controls. Clicks are then ignored.
    int m_lead = 0;
    std::function<void(qsizetype, bool)> m_pressedAction;
};

// Scrolls the grid sideways only. It is as tall as the grid, so the page scrolls its rows: a
// scroll area's own height stops at a few dozen lines, which left the rows of a long table
// below them out of sight, with no bar to reach them.
class TableGridScroll final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), fullHeight()}; }
    QSize minimumSizeHint() const override
    {
        return {QScrollArea::minimumSizeHint().width(), fullHeight()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // The horizontal bar takes height of its own, so the wanted height changes when the bar
        // comes or goes. Comparing with the last answer asks for a new layout at that moment, not
        // at each resize.
        if (sideways() != m_sideways) {
            m_sideways = sideways();
            updateGeometry();
        }
    }

private:
    // Worked out from the widths rather than from whether the bar is visible, so that the height
    // hint can count the bar before the scroll area shows it.
    bool sideways() const
    {
        return widget() && widget()->minimumSizeHint().width() > width() - 2 * frameWidth();
    }
    int fullHeight() const
    {
        if (!widget())
            return 2 * frameWidth();
        // The sheet takes the area's width or its own least one; its wrapped headers grow
        // taller the narrower it is.
        const QWidget *sheet = widget();
        const int sheetWidth
                = std::max(sheet->minimumSizeHint().width(), width() - 2 * frameWidth());
        const int sheetHeight = sheet->hasHeightForWidth() ? sheet->heightForWidth(sheetWidth)
                                                           : sheet->sizeHint().height();
        // A sheet 300 high without a frame asks for 300, or for 314 when it overflows sideways and
        // the bar is 14 high. Without that addition the bar would cover the last line, since
        // vertical scrolling is off.
        return sheetHeight + 2 * frameWidth()
                + (sideways() ? horizontalScrollBar()->sizeHint().height() : 0);
    }

    bool m_sideways = false;
};

// ---- TableElementView

TableElementView::TableElementView(StepForm &form, QWidget *parent)
    : ElementView(kTableauView, form, parent), m_column(tableColumn(this))
{
    setLookStyle(*this, &tableElementStyle);
}

// Left to QWidget, the child layouts would be destroyed after this class's own members, which
// their cells can still reach through the host reference.
TableElementView::~TableElementView()
{
    // The cells hand what they hold back before the holder they report to goes.
    delete m_grid;
    delete m_cards;
}

// Runs again at each rebuild of the element. The row store and the watches are set up once, behind
// their flags; a repeated watch would refresh several times for one change.
void TableElementView::setInputs(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    m_inputs.metric = inputs.metric;
    m_inputs.key = inputs.key;
    m_inputs.label = inputs.label;
    m_inputs.value = inputs.value;
    m_inputs.valid = inputs.valid;
    // The layouts know a single flag, so a read-only table loses its input row and its controls
    // just as a disabled one does.
    m_inputs.disabled = inputs.disabled || inputs.readOnly;
    m_inputs.parts = inputs.parts;

    if (!m_rows) {
        TableauBloc *shared = services ? services->tableau : nullptr;
        // Without a shared store the view makes its own, so the row of inputs works outside a
        // process form too. The choice is made once and kept for the life of the view.
        if (!shared) {
            m_ownRows = std::make_unique<TableauBloc>();
            shared = m_ownRows.get();
        }
        m_rows = shared;
        const qint64 id = inputs.metric.id;
        // The store holds the composed rows of several elements by id; the selector narrows the
        // watch to this element's row.
        m_watches.watch(
                *m_rows, [id](const TableauState &s) { return s.row.value(id); },
                [this](const TableauRow &, const TableauRow &) { refresh(); });
    }
    // Tried again at each call until there is a user store, since the flag is set only once the
    // watch is made.
    if (!m_watching && services && services->users) {
        m_watching = true;
        m_watches.watch(
                *services->users, [](const UserState &s) { return s.companyUsers; },
                [this](const auto &, const auto &) { refresh(); });
    }
    // Contractor, department and person cells show names from these lists.
    if (!m_watchingLists && services) {
        m_watchingLists = true;
        if (services->providers)
            m_watches.watch(
                    *services->providers, [](const ProviderState &s) { return s.data; },
                    [this](const auto &, const auto &) { refresh(); });
        if (services->departments)
            m_watches.watch(
                    *services->departments, [](const ServiceState &s) { return s.data; },
                    [this](const auto &, const auto &) { refresh(); });
    }

    // Blank rows do not count for the mandatory check.
    ElementInputs field = inputs;
    // Only the field's copy is filtered. m_inputs keeps the value as given, and refresh() takes
    // the displayed rows from that one.
    field.value = requiredTableValue(inputs.value);
    registerField(field);
    tellField(field.value);

    // The layout comes first: refresh() returns at once when there is none to fill.
    pickLayout();
    refresh();
}

void TableElementView::flush()
{
    if (m_grid)
        m_grid->flush();
    if (m_cards)
        m_cards->flush();
}

// Empty while no layout exists, which is the case before the view is first shown and for a table
// without columns.
std::optional<TableLayout> TableElementView::shownLayout() const
{
    if (m_grid)
        return TableLayout::Grid;
    if (m_cards)
        return TableLayout::Cards;
    return std::nullopt;
}

void TableElementView::pickLayout()
{
    // Without columns the element shows nothing, not even its label.
    if (tableColumns(m_inputs.metric).isEmpty()) {
        delete m_grid;
        delete m_cards;
        return;
    }
    // Until it is shown the window has no size of its own yet: a view made for a wide window
    // would build all its cards first.
    if (!shownLayout() && !isVisible())
        return;
    // With no layout yet, shownLayout() is empty and differs from both choices, so the first pass
    // builds one too. When the window stays on the same side of the limit nothing is rebuilt, and
    // typed texts survive a resize.
    const TableLayout wanted = tableLayout(Responsive::metricsOf(*this));
    if (shownLayout() == wanted)
        return;
    delete m_grid;
    delete m_cards;
    // A new layout starts from an empty row.
    m_rows->add(TableauClearRowEvent{m_inputs.metric.id});
    if (wanted == TableLayout::Grid) {
        m_grid = new TableauLandscape(*this, this);
        m_column->addWidget(m_grid);
    } else {
        m_cards = new TableauPortrait(*this, this);
        m_column->addWidget(m_cards);
    }
}

// A snapshot of the lists from which the cells' names are resolved; a missing service leaves its
// list empty. The layouts compare it with the previous snapshot to know whether the stored rows
// must be written out again. `clientUsers` are the users of the signed-in user's own company.
TableLookups TableElementView::lookups() const
{
    TableLookups out;
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services)
        return out;
    if (services->statuses)
        out.statuses = getStatus(*services->statuses);
    if (services->equipment)
        out.equipment = services->equipment->state().data;
    if (services->users) {
        out.companyUsers = services->users->state().companyUsers;
        const std::optional<Authentication> &auth = services->authentication.state().authentication;
        if (auth && auth->idCompany)
            out.clientUsers = out.companyUsers.value(*auth->idCompany);
    }
    if (services->providers)
        out.providers = services->providers->state().data;
    if (services->departments)
        out.services = services->departments->state().data;
    return out;
}

// Gathers the whole state anew and lets the layout find the differences, so it can be called after
// each change without tracking what changed.
void TableElementView::refresh()
{
    if (!m_grid && !m_cards)
        return;
    TableLayoutInputs in;
    in.element = m_inputs.metric;
    in.columns = tableColumns(m_inputs.metric);
    in.newRow = m_rows->state().row.value(m_inputs.metric.id);
    in.rows = keyedRows(storedRows(m_inputs.value));
    in.label = m_inputs.label;
    in.valid = tableValid(m_inputs.valid, m_inputs.value);
    in.disabled = m_inputs.disabled;
    in.lookups = lookups();
    if (m_grid)
        m_grid->setTable(in);
    else
        m_cards->setTable(in);
}

// The engine wants a position, and it must be the one in the engine's current list. The value
// received at the last setInputs() may be behind it, for example just after another row was
// removed.
ValueList TableElementView::engineRows() const
{
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services)
        return storedRows(m_inputs.value);
    return storedRows(services->engine.state().rawData.value(MapKey(engineKey())));
}

// Returns false and leaves the composed row untouched when it is blank or there is no engine. The
// layouts then keep their inputs as they are, with what was typed.
bool TableElementView::addRow()
{
    const ProcessFormServices *services = formServices(m_inputs);
    const ValueMap row = m_rows->state().row.value(m_inputs.metric.id);
    // A blank row would count as a real one on the server and for the mandatory check.
    if (isBlankRow(row) || !services)
        return false;
    const ValueMap added = withRowUuid(row);
    // The field is told of a table holding just the new row, so it counts as filled at once; the
    // next setInputs() tells it the whole value. The same copy goes to the engine, so both see the
    // same row.
    tellField(Value(ValueMap{{"tableau", Value(ValueList{Value(added)})}}));
    services->engine.add(ProcessAddRowToTableauEvent{engineKey(), added});
    m_rows->add(TableauClearRowEvent{m_inputs.metric.id});
    return true;
}

// The key is turned into a position at the moment of writing, because rows may have been added or
// removed while the edit was open. If B is edited in A, B, C and A is removed meanwhile, the write
// goes to position 0, not 1.
bool TableElementView::updateRow(const QString &key, const ValueMap &row)
{
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services)
        return false;
    const std::optional<qint64> at = rowPosition(engineRows(), key);
    if (!at) {
        qCWarning(lcUiProcess) << "A table row edited while it was removed is not written back";
        return false;
    }
    services->engine.add(ProcessUpdateRowToTableauEvent{engineKey(), *at, withRowUuid(row)});
    m_rows->add(TableauClearRowEvent{m_inputs.metric.id});
    return true;
}

// Returns false without a message when the row is already gone, since the result is what was
// wanted.
bool TableElementView::removeRow(const QString &key)
{
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services)
        return false;
    const std::optional<qint64> at = rowPosition(engineRows(), key);
    if (!at)
        return false;
    services->engine.add(ProcessRemoveRowFromTableauEvent{engineKey(), *at});
    return true;
}

// What is typed goes round through the store: the event changes the composed row, the watch made
// in setInputs() calls refresh(), and the layout receives it back as `newRow`.
void TableElementView::setNewCell(qint64 columnId, const Value &value)
{
    m_rows->add(TableauAddRowEvent{columnId, value, m_inputs.metric.id});
}

// Cells are created for m_cellForm, not for the form this view was given. The fallback parts are
// built at the first call that needs them and shared by the table views from then on.
ElementView *TableElementView::makeCellView(const TableauConfig &column, QWidget *parent)
{
    // Outside a process form, the process form's own views and no feature's part.
    static const FormParts alone(processFormElementViews());
    const FormParts &parts = m_inputs.parts ? *m_inputs.parts : alone;
    return parts.views().make(cellViewCode(column), ElementPlace::Cell, m_cellForm, parts, parent);
}

// Builds what a cell view needs in either layout. A label column is read-only, valid whatever the
// table says, and has no change callback, so it cannot write into a row. Cards give each cell its
// own label because they have no headers; in the grid the label stays empty.
ElementInputs TableElementView::cellInputs(const TableauConfig &column, qint64 position, bool cards,
                                           const Value &cell, bool tableValid,
                                           std::function<void(const Value &)> onChanged) const
{
    const ProcessFormServices *services = formServices(m_inputs);
    ElementInputs in;
    in.metric = cellMetric(column, position, cards);
    in.key = in.metric.key.value_or(QString());
    if (cards) {
        const TranslationService *translations = services ? services->translations : nullptr;
        in.label = isPersonColumn(column) ? uiText(u"Personnel") : columnName(translations, column);
    }
    in.value = cellInputValue(column, cell);
    const bool label = isLabelColumn(column);
    in.valid = label || isCellValid(tableValid, cell);
    in.readOnly = label;
    in.multiple = in.metric.config && in.metric.config->multiple.value_or(false);
    in.hasProcess = true;
    in.parts = m_inputs.parts;
    if (!label)
        in.onChanged = std::move(onChanged);
    return in;
}

const ProcessFormServices *TableElementView::services() const
{
    return formServices(m_inputs);
}

Notify *TableElementView::notify() const
{
    const ProcessFormServices *services = formServices(m_inputs);
    return services ? &services->notify.get() : nullptr;
}

// displayOf() calls this each time a row is written out, so the companies already asked for are
// remembered. They are noted before the event is sent, so that a refresh it causes cannot ask
// again.
void TableElementView::askUsersOf(qint64 companyId)
{
    const ProcessFormServices *services = formServices(m_inputs);
    if (!services || !services->users || m_askedUsers.contains(companyId))
        return;
    m_askedUsers.append(companyId);
    services->users->add(UserGetByCompanyEvent{companyId});
}

void TableElementView::resizeEvent(QResizeEvent *event)
{
    ElementView::resizeEvent(event);
    followWindow();
}

// The layout depends on the window, whose size can change without this view's own size changing,
// so the window's resizes are followed by an event filter. It moves along when the view is shown
// in another window. A view that is itself the window has its own resizeEvent() for this.
void TableElementView::showEvent(QShowEvent *event)
{
    ElementView::showEvent(event);
    QWidget *top = window();
    if (top != this && top != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = top;
        m_window->installEventFilter(this);
    }
    followWindow();
}

// Only watches: the event goes on to the window in every case.
bool TableElementView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        followWindow();
    return ElementView::eventFilter(watched, event);
}

// Before the first setInputs() there is no row store and nothing to show. A refresh is needed only
// when the layout changed, since a new one is empty until setTable() runs.
void TableElementView::followWindow()
{
    if (!m_rows)
        return;
    const std::optional<TableLayout> before = shownLayout();
    pickLayout();
    if (shownLayout() != before)
        refresh();
}

// ---- TableauLandscape

TableauLandscape::TableauLandscape(TableElementView &host, QWidget *parent)
    : QWidget(parent), m_host(host), m_scroll(new TableGridScroll(this)), m_sheet(new QWidget),
      m_grid(new QGridLayout(m_sheet)), m_body(new TableGridBody(m_sheet))
{
    setObjectName(QString::fromLatin1(kTableGridName));
    tableColumn(this)->addWidget(m_scroll);
    // The sheet was made without a parent; the scroll area takes ownership of it here. setWidget()
    // also turns on the sheet's background filling, so the call that turns it off has to come
    // later.
    m_scroll->setWidget(m_sheet);
    m_scroll->setWidgetResizable(true);
    // The form's own background shows through, in every theme.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_sheet->setAutoFillBackground(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // TableGridScroll asks for the full height of the grid, which leaves nothing to scroll
    // vertically.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(0);
    m_grid->setVerticalSpacing(0);
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    // Set on the body itself, because its font is the one used both to measure and to paint the
    // texts.
    QFont rows = m_body->font();
    rows.setPixelSize(tableElementLook().rowFontSize);
    m_body->setFont(rows);
}

TableauLandscape::~TableauLandscape()
{
    // The cells hand back what they hold while this view is whole; it goes nowhere.
    ++m_generation;
    qDeleteAll(m_inputs);
}

void TableauLandscape::flush()
{
    for (ElementView *cell : std::as_const(m_inputs))
        cell->flush();
}

// Makes one header per data column and a last one for the controls' column, so m_headers is one
// longer than the columns, and loops over the data stop one short. The last one has width 0 when
// the table is disabled.
void TableauLandscape::makeHeaders()
{
    qDeleteAll(m_headers);
    m_headers.clear();
    const TableElementLook &look = tableElementLook();
    const TranslationService *translations
            = m_host.services() ? m_host.services()->translations : nullptr;
    for (const TableauConfig &column : std::as_const(m_shown.columns)) {
        auto *header = new QLabel(m_sheet);
        header->setProperty("kind", QStringLiteral("tableHeader"));
        header->setWordWrap(true);
        if (isPersonColumn(column)) {
            header->setText(uiText(u"Entreprise") + QStringLiteral("  |  ") + uiText(u"Personnel"));
            header->setMinimumWidth(2 * look.columnMinWidth);
            header->setMaximumWidth(2 * look.columnMaxWidth);
        } else {
            header->setText(columnName(translations, column));
            header->setMinimumWidth(look.columnMinWidth);
            header->setMaximumWidth(look.columnMaxWidth);
        }
        m_headers.append(header);
    }
    // Above the rows' controls and the add control.
    m_headers.append(new QLabel(m_sheet));
    m_headers.last()->setProperty("kind", QStringLiteral("tableHeader"));
    m_headers.last()->setFixedWidth(m_shown.disabled ? 0 : 2 * look.actionWidth);
}

// Replaces the input cells and their controls. It just makes the widgets: the caller must then
// size them with fitColumns() and put them in the grid with placeInputRow(). A disabled table gets
// none, which leaves m_inputs empty.
void TableauLandscape::makeInputRow()
{
    // Later: the add control that asked for a fresh row is still delivering its click. What
    // the old cells still hold goes nowhere.
    ++m_generation;
    for (ElementView *cell : std::as_const(m_inputs)) {
        cell->flush();
        cell->hide();
        cell->deleteLater();
    }
    m_inputs.clear();
    if (m_controls) {
        m_controls->hide();
        m_controls->deleteLater();
        m_controls = nullptr;
        m_add = nullptr;
        m_cancel = nullptr;
    }
    if (m_shown.disabled)
        return;
    const TableElementLook &look = tableElementLook();
    // The same input row serves both to compose a new row and to edit a stored one; m_editKey
    // decides the values, the icon and the texts, so it must be set or cleared before this runs.
    const ValueMap &values = m_editKey ? m_editedRow : m_shown.newRow;
    for (qsizetype i = 0; i < m_shown.columns.size(); ++i) {
        const TableauConfig &column = m_shown.columns.at(i);
        ElementView *cell = m_host.makeCellView(column, m_sheet);
        cell->setMinimumWidth(isPersonColumn(column) ? 2 * look.columnMinWidth
                                                     : look.columnMinWidth);
        cell->setInputs(cellInputsAt(i, values));
        m_inputs.append(cell);
    }
    m_controls = new QWidget(m_sheet);
    m_controls->setFixedWidth(2 * look.actionWidth);
    auto *controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(0);
    const bool editing = m_editKey.has_value();
    m_add = glyphButton("tableAddIcon", editing ? "icon-valider" : "icon-plus", m_controls);
    m_add->setObjectName(QString::fromLatin1(kTableAddName));
    const QString addText
            = editing ? uiText(u"Enregistrer la ligne modifiée") : uiText(u"Ajouter la ligne");
    m_add->setToolTip(addText);
    m_add->setAccessibleName(addText);
    connect(m_add, &QToolButton::clicked, this, &TableauLandscape::pressAdd);
    controls->addWidget(m_add);
    m_cancel = glyphButton("tableAddIcon", "icon-fermer", m_controls);
    m_cancel->setObjectName(QStringLiteral("tableEditCancel"));
    m_cancel->setToolTip(uiText(u"Annuler la modification"));
    m_cancel->setAccessibleName(uiText(u"Annuler la modification"));
    m_cancel->setVisible(editing);
    connect(m_cancel, &QToolButton::clicked, this, &TableauLandscape::closeEdit);
    controls->addWidget(m_cancel);
    controls->addStretch(1);
}

// The callback carries the generation it was made for. If cells made at generation 3 report after
// makeInputRow() has moved on to 4, their values are dropped instead of landing in the next row.
ElementInputs TableauLandscape::cellInputsAt(qsizetype i, const ValueMap &newRow)
{
    const TableauConfig column = m_shown.columns.at(i);
    QPointer<TableauLandscape> self(this);
    // The cells of an input row already added are still going: what they report is not
    // the next row's.
    const int generation = m_generation;
    const bool editing = m_editKey.has_value();
    return m_host.cellInputs(
            column, i, false, newRow.value(MapKey(QString::number(column.id))), m_shown.valid,
            [self, column, generation, editing](const Value &value) {
                if (!self || self->m_generation != generation)
                    return;
                const Value stored = cellStoredValue(column, value);
                // Edited values stay in this view until saveEdit(), so cancelling needs no undo.
                // Values of a new row go to the shared store as they are typed.
                if (editing)
                    self->m_editedRow.insert(MapKey(QString::number(column.id)), stored);
                else
                    self->m_host.setNewCell(column.id, stored);
            });
}

void TableauLandscape::pressAdd()
{
    if (m_editKey) {
        saveEdit();
        return;
    }
    // What the inputs still hold back goes into the row first.
    flush();
    // If the row is refused, for instance because it is blank, the inputs stay as they are.
    if (m_host.addRow()) {
        makeInputRow(); // the typed texts go with the row
        fitColumns();
        placeInputRow();
        // The fresh inputs may have another height, and the scroll area has to report the grid's
        // full height anew.
        m_scroll->updateGeometry();
    }
}

void TableauLandscape::openEdit(const QString &key)
{
    if (!m_rows.contains(key) || m_shown.disabled)
        return;
    // The row being composed keeps what its inputs still hold back; that may show the rows
    // again.
    flush();
    if (!m_rows.contains(key) || m_shown.disabled)
        return;
    // The edit works on a copy of the stored row, so columns the user does not touch keep their
    // values when it is written back. Both are set before makeInputRow(), which reads them.
    m_editKey = key;
    m_editedRow = m_rows.value(key).row;
    makeInputRow();
    fitColumns();
    placeInputRow();
}

// Also the way to cancel. The key is cleared first, so the new cells are filled from the composed
// row, which stayed in the store during the edit.
void TableauLandscape::closeEdit()
{
    if (!m_editKey)
        return;
    m_editKey.reset();
    m_editedRow = ValueMap();
    // The edit's cells are replaced by the composed row's.
    makeInputRow();
    fitColumns();
    placeInputRow();
}

void TableauLandscape::saveEdit()
{
    if (!m_editKey)
        return;
    // Delayed typing must reach m_editedRow before it is tested and copied. A row emptied by the
    // edit is not written, and the edit stays open.
    flush();
    if (isBlankRow(m_editedRow))
        return;
    // Copied because closeEdit() clears both. The edit is closed before the write, so a refresh
    // caused by the write finds no edit open.
    const QString key = *m_editKey;
    const ValueMap row = m_editedRow;
    closeEdit();
    m_host.updateRow(key, row);
}

// The table may change while the question is on screen, so the answer checks both this view and
// the row again. An edit open on the row is closed before the row is removed.
void TableauLandscape::askDelete(const QString &key)
{
    if (!m_rows.contains(key) || m_shown.disabled)
        return;
    QPointer<TableauLandscape> self(this);
    confirmRowRemoval(m_host, [self, key] {
        if (!self || !self->m_rows.contains(key))
            return;
        if (self->m_editKey == key)
            self->closeEdit();
        self->m_host.removeRow(key);
    });
}

QRect TableauLandscape::rowAction(const QString &key, bool remove) const
{
    return m_body->actionRect(m_order.indexOf(key), remove);
}

QWidget *TableauLandscape::body() const
{
    return m_body;
}

// Refills the row object already known to the body, so texts that stayed the same keep their
// measurements. The number of texts per cell, two for a person and one otherwise, is what
// fitColumns() and the body divide the column by.
void TableauLandscape::showRow(GridRow &grid, const ValueMap &row)
{
    grid.row = row;
    if (!grid.shown)
        grid.shown = std::make_shared<TableGridRow>();
    QList<QStringList> texts;
    for (const TableauConfig &column : std::as_const(m_shown.columns)) {
        // A label column shows nothing in the stored rows.
        const CellDisplay shown = isLabelColumn(column)
                ? CellDisplay{}
                : displayOf(m_host, m_shown.lookups, column, row);
        if (isPersonColumn(column))
            texts.append({shown.company, shown.name});
        else
            texts.append({shown.text});
    }
    m_body->fill(*grid.shown, texts);
}

// Compares the new snapshot with the last one and does the least work that covers the difference.
// The comparisons come before m_shown is replaced. m_first forces the first pass even when the
// snapshot equals an empty one.
void TableauLandscape::setTable(const TableLayoutInputs &in)
{
    if (!m_first && in == m_shown)
        return;
    const bool columnsChanged
            = m_first || in.columns != m_shown.columns || in.disabled != m_shown.disabled;
    const bool lookupsChanged = in.lookups != m_shown.lookups;
    const bool newRowChanged = in.newRow != m_shown.newRow || in.valid != m_shown.valid;
    m_shown = in;
    m_first = false;

    if (columnsChanged) {
        // Rows, edit and inputs were made for the old columns, so they all start again. A change
        // of `disabled` passes here too, because it adds or removes the controls and the input
        // row.
        m_rows.clear();
        m_editKey.reset();
        m_editedRow = ValueMap();
        makeHeaders();
        makeInputRow();
        QPointer<TableauLandscape> self(this);
        // The body knows rows by index; the index is turned into a key at once, because the order
        // may change before an edit or a deletion is finished.
        m_body->setActions(in.disabled ? 0 : 2 * tableElementLook().actionWidth,
                           [self](qsizetype index, bool remove) {
                               if (!self || index >= self->m_order.size())
                                   return;
                               const QString key = self->m_order.at(index);
                               if (remove)
                                   self->askDelete(key);
                               else
                                   self->openEdit(key);
                           });
    } else if (newRowChanged && !m_editKey) {
        // Skipped during an edit, when the cells show the edited row. The composed row is not
        // lost: closeEdit() rebuilds the cells from m_shown.newRow.
        for (qsizetype i = 0; i < m_inputs.size() && i < in.columns.size(); ++i)
            m_inputs.at(i)->setInputs(cellInputsAt(i, in.newRow));
    }
    // The last header, above the controls, does not belong to the data and is not marked.
    for (qsizetype i = 0; i < m_headers.size() - 1; ++i)
        setInvalid(m_headers.at(i), !in.valid);

    // Rows are kept by key: only those that came, went or changed are measured again.
    QStringList order;
    QHash<QString, GridRow> kept;
    bool rowsChanged = columnsChanged || lookupsChanged;
    for (const KeyedRow &keyed : in.rows) {
        // take() empties m_rows as the rows are matched, so what remains afterwards are the rows
        // that went. From A, B, C to A, C, row B remains and makes rowsChanged true although A and
        // C are unchanged.
        GridRow grid = m_rows.take(keyed.key);
        if (!grid.shown || grid.row != keyed.row || lookupsChanged) {
            showRow(grid, keyed.row);
            rowsChanged = true;
        }
        kept.insert(keyed.key, std::move(grid));
        order.append(keyed.key);
    }
    rowsChanged = rowsChanged || !m_rows.isEmpty() || order != m_order;
    m_rows = std::move(kept);
    m_order = order;
    // The row being edited went elsewhere: its edit ends without writing.
    if (m_editKey && !m_rows.contains(*m_editKey))
        closeEdit();
    if (columnsChanged)
        place();
    if (rowsChanged) {
        // The widths come first: setRows() measures the new rows against them, which spares
        // measuring those rows twice.
        fitColumns();
        QList<std::shared_ptr<TableGridRow>> shown;
        shown.reserve(m_order.size());
        for (const QString &key : std::as_const(m_order))
            shown.append(m_rows.value(key).shown);
        m_body->setRows(std::move(shown));
        m_scroll->updateGeometry();
    }
}

// Gives each column one width shared by its header, its input and the body, so that they line up.
// Take limits of 120 and 240, padding 8, a header of 90 and a longest text of 150: the text needs
// 166, which lies within the limits. An input that asks for 200 then widens the column to 200. A
// person column doubles both the text width and the limits.
void TableauLandscape::fitColumns()
{
    const TableElementLook &look = tableElementLook();
    QList<int> widths;
    for (qsizetype c = 0; c < m_shown.columns.size(); ++c) {
        const int parts = isPersonColumn(m_shown.columns.at(c)) ? 2 : 1;
        int natural = 0;
        if (c < m_headers.size()) {
            QLabel *header = m_headers.at(c);
            // Applies the style's font before the size is asked for; an unpolished header would
            // answer for the default font.
            header->ensurePolished();
            natural = header->sizeHint().width();
        }
        // Stays 0 without rows, so the header and the limits decide. One very long text counts for
        // no more than the greatest column width and wraps beyond that.
        int partWidth = 0;
        for (const GridRow &row : std::as_const(m_rows))
            if (c < row.shown->cells.size())
                for (const TableGridRow::Part &part : std::as_const(row.shown->cells.at(c)))
                    partWidth = std::max(partWidth,
                                         std::min(part.advance, look.columnMaxWidth)
                                                 + 2 * look.cellPadding);
        natural = std::max(natural, parts * partWidth);
        int width = std::clamp(natural, parts * look.columnMinWidth, parts * look.columnMaxWidth);
        // An input that needs more widens its column, as in a plain grid.
        if (c < m_inputs.size())
            width = std::max(width, m_inputs.at(c)->sizeHint().width());
        widths.append(width);
        if (c < m_headers.size())
            m_headers.at(c)->setFixedWidth(width);
        if (c < m_inputs.size())
            m_inputs.at(c)->setFixedWidth(width);
    }
    m_body->setColumns(widths);
}

// Deleting a layout item leaves its widget alone, so the widgets are simply put back in their
// places. Row 0 holds the headers, row 1 the body and row 2 the inputs, with the controls in
// column 0.
void TableauLandscape::place()
{
    while (QLayoutItem *item = m_grid->takeAt(0))
        delete item;
    // The controls' header leads; the data columns follow it.
    for (qsizetype c = 0; c + 1 < m_headers.size(); ++c)
        m_grid->addWidget(m_headers.at(c), 0, int(c) + 1, Qt::AlignTop | Qt::AlignLeading);
    if (!m_headers.isEmpty())
        m_grid->addWidget(m_headers.last(), 0, 0, Qt::AlignTop | Qt::AlignLeading);
    // The body spans the controls' column too: its dividers run under the whole row.
    m_grid->addWidget(m_body, 1, 0, 1, std::max(1, int(m_headers.size())),
                      Qt::AlignTop | Qt::AlignLeading);
    placeInputRow();
}

// Replaced cells may still be in this row of the grid until their delayed deletion. They are
// hidden, and the layout gives hidden widgets no room.
void TableauLandscape::placeInputRow()
{
    // Aligned on their fields: the time picker keeps its label row even without a label.
    for (qsizetype c = 0; c < m_inputs.size(); ++c)
        m_grid->addWidget(m_inputs.at(c), 2, int(c) + 1, Qt::AlignBottom);
    if (m_controls)
        m_grid->addWidget(m_controls, 2, 0, Qt::AlignBottom | Qt::AlignLeading);
}

// One text per data column, with the two parts of a person joined as "company | name". An unknown
// key gives an empty list.
QStringList TableauLandscape::rowTexts(const QString &key) const
{
    QStringList out;
    const auto it = m_rows.find(key);
    if (it == m_rows.end())
        return out;
    for (const QList<TableGridRow::Part> &parts : std::as_const(it->shown->cells)) {
        QStringList texts;
        for (const TableGridRow::Part &part : parts)
            texts.append(part.text);
        out.append(texts.join(u" | "));
    }
    return out;
}

// The row stays owned by m_rows: the pointer must not be kept past a setTable() that drops the
// row.
const TableGridRow *TableauLandscape::rowLayout(const QString &key) const
{
    const auto it = m_rows.find(key);
    return it == m_rows.end() ? nullptr : it->shown.get();
}

// ---- TableauPortrait

TableauPortrait::TableauPortrait(TableElementView &host, QWidget *parent)
    : QWidget(parent), m_host(host), m_label(new QLabel(this)), m_cardsBox(new QVBoxLayout),
      m_formBox(new QVBoxLayout), m_buttonRow(new QWidget(this)),
      m_addButton(new BaseButton(
              BaseButton::Params{.label = uiText(u"Ajouter"),
                                 .icon = TarvikIcons::getIconData(QStringLiteral("icon-plus-rond")),
                                 .width = tableElementLook().addButtonWidth,
                                 .height = tableElementLook().addButtonHeight,
                                 .fontWeight = 700,
                                 .onPressed =
                                         [this] {
                                             pressAdd();
                                         }},
              m_buttonRow)),
      m_veil(new QWidget(this))
{
    setObjectName(QString::fromLatin1(kTableCardsName));
    m_addButton->setObjectName(QString::fromLatin1(kTableCardsAddName));
    const TableElementLook &look = tableElementLook();
    // From top to bottom: the label, the cards, the form for a new row and its button. An edit
    // form is not placed here but among the cards, under the card it changes.
    QVBoxLayout *outer = tableColumn(this);
    m_label->setProperty("kind", QStringLiteral("tableLabel"));
    m_label->setWordWrap(true);
    outer->addWidget(m_label);
    outer->addSpacing(look.sectionGap);
    m_cardsBox->setSpacing(look.cardGap);
    outer->addLayout(m_cardsBox);
    outer->addSpacing(look.cardGap);
    outer->addLayout(m_formBox);
    outer->addSpacing(look.sectionGap);
    auto *buttonLine = new QHBoxLayout(m_buttonRow);
    buttonLine->setContentsMargins(0, 0, 0, look.formInset);
    buttonLine->addStretch();
    buttonLine->addWidget(m_addButton);
    buttonLine->addStretch();
    outer->addWidget(m_buttonRow);

    m_veil->setProperty("kind", QStringLiteral("tableBusy"));
    m_veil->setAttribute(Qt::WA_StyledBackground);
    auto *veilLine = new QHBoxLayout(m_veil);
    veilLine->addWidget(new BusyIndicator(look.actionWidth, m_veil), 0, Qt::AlignCenter);
    m_veil->hide();
    if (const ProcessFormServices *services = host.services()) {
        m_watches.watch(
                services->engine, [](const ProcessFormulaState &s) { return s.status; },
                [this](StatusEnum, StatusEnum now) {
                    // Placed and raised at each start, because cards and forms created since the
                    // last time would otherwise lie above it. While shown it covers the whole view
                    // and keeps clicks from the cards.
                    if (now == StatusEnum::syncing) {
                        m_veil->setGeometry(rect());
                        m_veil->raise();
                        m_veil->show();
                    } else if (now == StatusEnum::changed) {
                        m_veil->hide();
                    }
                });
    }
}

// The generations move on first, so that whatever the cells report while they are destroyed is
// ignored by the callbacks of refreshForm().
TableauPortrait::~TableauPortrait()
{
    ++m_addGeneration;
    ++m_editGeneration;
    delete m_addForm;
    delete m_editForm;
}

void TableauPortrait::flush()
{
    for (ElementView *cell : std::as_const(m_addCells))
        cell->flush();
    for (ElementView *cell : std::as_const(m_editCells))
        cell->flush();
}

void TableauPortrait::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_veil->setGeometry(rect());
}

// Keeps cards by key as the grid keeps its rows, but decides separately whether the forms need
// work, so that a change in the rows alone does not give the add form's cells their inputs again.
void TableauPortrait::setTable(const TableLayoutInputs &in)
{
    if (!m_first && in == m_shown)
        return;
    const bool columnsChanged = m_first || in.columns != m_shown.columns;
    const bool lookupsChanged = in.lookups != m_shown.lookups;
    const bool formsChanged = columnsChanged || in.disabled != m_shown.disabled
            || in.valid != m_shown.valid || in.newRow != m_shown.newRow;
    m_shown = in;
    m_first = false;
    m_label->setText(in.label);
    setInvalid(m_label, !in.valid);

    // The lines of a card follow the columns, so new columns make all cards start again.
    if (columnsChanged) {
        for (const Card &card : std::as_const(m_cards))
            delete card.frame;
        m_cards.clear();
    }
    // The cards follow the stored rows, kept by key.
    QStringList order;
    QHash<QString, Card> kept;
    for (const KeyedRow &keyed : in.rows) {
        // Taken out as they are matched; the cards left in m_cards belong to rows that went, and
        // their frames are deleted below.
        Card card = m_cards.take(keyed.key);
        if (!card.frame || card.row != keyed.row || lookupsChanged)
            showCard(card, keyed.row);
        kept.insert(keyed.key, card);
        order.append(keyed.key);
    }
    for (const Card &gone : std::as_const(m_cards))
        delete gone.frame;
    m_cards = std::move(kept);
    // Read before m_order is replaced. Going from no rows to some, or back, decides whether the
    // add form shows without being asked for, so that change alone calls showForms().
    const bool hadRows = hasRows();
    m_order = order;
    // An edit form whose row went elsewhere closes with it.
    const bool editGone = m_editKey && !m_cards.contains(*m_editKey);
    if (editGone)
        closeEdit();
    placeCards();
    if (formsChanged || editGone || hadRows != hasRows())
        showForms();
}

// The frame and its two buttons are made once per card; the lines are rebuilt at each call. The
// buttons are connected in placeCards(), not here.
void TableauPortrait::showCard(Card &card, const ValueMap &row)
{
    const TableElementLook &look = tableElementLook();
    card.row = row;
    if (!card.frame) {
        card.frame = new QFrame(this);
        card.frame->setProperty("kind", QString::fromLatin1(kTableCardKind));
        auto *line = new QHBoxLayout(card.frame);
        line->setContentsMargins(look.cardPadding, look.cardPadding / 2, look.cardPadding / 2,
                                 look.cardPadding / 2);
        card.lines = new QVBoxLayout;
        card.lines->setSpacing(0);
        line->addLayout(card.lines, 1);
        auto *actions = new QVBoxLayout;
        actions->setSpacing(look.lineGap);
        card.remove = glyphButton("tableDelete", "icon-poubelle", card.frame);
        card.remove->setToolTip(uiText(u"Supprimer"));
        card.edit = glyphButton(kTableEditKind, "icon-modifier", card.frame);
        card.edit->setToolTip(uiText(u"Modifier"));
        actions->addWidget(card.remove);
        actions->addWidget(card.edit);
        actions->addStretch();
        line->addLayout(actions);
    }
    // The labels go together with their layout items; deleting the item alone would leave the old
    // label on the card.
    while (QLayoutItem *item = card.lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const TranslationService *translations
            = m_host.services() ? m_host.services()->translations : nullptr;
    auto addLine = [&](const QString &label, const QString &value) {
        auto *text = new QLabel(card.frame);
        text->setProperty("kind", QStringLiteral("tableLine"));
        text->setWordWrap(true);
        // Rich text makes the label bold, so both texts are escaped: a value such as "a < b" is
        // shown as typed. The two-argument arg() fills both places in one pass, which leaves a
        // "%2" inside the label alone.
        text->setTextFormat(Qt::RichText);
        text->setText(QStringLiteral("<span style=\"font-weight:600\">%1 : </span>%2")
                              .arg(label.toHtmlEscaped(), value.toHtmlEscaped()));
        text->setContentsMargins(0, look.lineGap, 0, look.lineGap);
        // The unformatted line, kept for cardLines(), which would otherwise have to take the
        // markup apart.
        text->setProperty("plain", QString(label + QStringLiteral(" : ") + value));
        card.lines->addWidget(text);
    };
    for (const TableauConfig &column : std::as_const(m_shown.columns)) {
        // A label column without a value in the row shows its configured text here, whereas the
        // grid leaves such a column blank in the stored rows.
        CellDisplay shown;
        if (isLabelColumn(column) && !row.contains(MapKey(QString::number(column.id))))
            shown.text = column.champ.propertyValues.value(MapKey("labelText")).toText();
        else
            shown = displayOf(m_host, m_shown.lookups, column, row);
        if (shown.person) {
            addLine(uiText(u"Entreprise"), shown.company);
            addLine(uiText(u"Personnel"), shown.name);
        } else {
            addLine(columnName(translations, column), shown.text);
        }
    }
}

void TableauPortrait::placeCards()
{
    // Taken out and put back in order: a widget keeps its state through the move.
    while (QLayoutItem *item = m_cardsBox->takeAt(0))
        delete item;
    for (const QString &key : std::as_const(m_order)) {
        Card &card = m_cards[key];
        m_cardsBox->addWidget(card.frame);
        // The card being edited hides its buttons, since its form is open just below; a disabled
        // table hides them on the cards too.
        const bool actions = !m_shown.disabled && m_editKey != key;
        card.edit->setVisible(actions);
        card.remove->setVisible(actions);
        // This runs after each change. Without cutting the earlier connections, one click would
        // open the edit or ask the question once per past call.
        card.edit->disconnect(this);
        card.remove->disconnect(this);
        connect(card.edit, &QToolButton::clicked, this, [this, key] { openEdit(key); });
        connect(card.remove, &QToolButton::clicked, this, [this, key] { askDelete(key); });
        if (m_editKey == key && m_editForm)
            m_cardsBox->addWidget(m_editForm);
    }
}

// Fills `cells`, the caller's own list, in the order of the columns; refreshForm() relies on that
// order to match a cell with its column. The caller places the form in a layout.
QWidget *TableauPortrait::makeForm(bool edit, QList<ElementView *> &cells, const ValueMap &values)
{
    const TableElementLook &look = tableElementLook();
    auto *form = new QWidget(this);
    QVBoxLayout *column = tableColumn(form, 0);
    if (edit)
        column->setContentsMargins(look.formInset, look.inputGap, look.formInset, look.inputGap);
    cells.clear();
    for (qsizetype i = 0; i < m_shown.columns.size(); ++i) {
        ElementView *cell = m_host.makeCellView(m_shown.columns.at(i), form);
        column->addSpacing(look.inputGap);
        column->addWidget(cell);
        column->addSpacing(look.inputGap);
        cells.append(cell);
    }
    refreshForm(cells, values, edit);
    return form;
}

// Gives the cells their values and their callbacks, both for a new form and for an add form
// already open. The two forms have separate generations, so closing one does not silence the
// other.
void TableauPortrait::refreshForm(const QList<ElementView *> &cells, const ValueMap &values,
                                  bool edit)
{
    for (qsizetype i = 0; i < cells.size() && i < m_shown.columns.size(); ++i) {
        const TableauConfig column = m_shown.columns.at(i);
        QPointer<TableauPortrait> self(this);
        // A form closed or added is still going: what its cells report goes nowhere.
        const int generation = edit ? m_editGeneration : m_addGeneration;
        cells.at(i)->setInputs(m_host.cellInputs(
                column, i, true, values.value(MapKey(QString::number(column.id))), m_shown.valid,
                [self, column, edit, generation](const Value &value) {
                    if (!self
                        || generation != (edit ? self->m_editGeneration : self->m_addGeneration))
                        return;
                    const Value stored = cellStoredValue(column, value);
                    if (edit)
                        self->m_editedRow.insert(MapKey(QString::number(column.id)), stored);
                    else
                        self->m_host.setNewCell(column.id, stored);
                }));
    }
}

// Settles which form and button are visible. The add form shows by itself when the table has no
// rows, with rows only after the button was pressed, and not at all while a row is edited or the
// table is disabled.
void TableauPortrait::showForms()
{
    const bool addShown = (!hasRows() || m_showAddForm) && !m_shown.disabled && !m_editKey;
    if (addShown && !m_addForm) {
        m_addForm = makeForm(false, m_addCells, m_shown.newRow);
        m_formBox->addWidget(m_addForm);
    } else if (addShown) {
        refreshForm(m_addCells, m_shown.newRow, false);
    } else if (m_addForm) {
        dropAddForm();
    }
    if (m_shown.disabled && m_editKey)
        closeEdit();
    // The edit form has its own save button, so the general one is hidden to leave a single
    // choice.
    m_buttonRow->setVisible(!m_editKey && !m_shown.disabled);
}

// One button with two roles. With three rows and no form open, the first press opens the add form
// and the second one writes the row. In an empty table the form is already open, so the first
// press writes. A refused row leaves the form and its texts in place.
void TableauPortrait::pressAdd()
{
    if ((hasRows() && !m_showAddForm) || m_shown.disabled) {
        m_showAddForm = true;
        closeEdit();
        showForms();
        return;
    }
    flush();
    if (!m_host.addRow())
        return;
    // The typed texts went with the row: the next one starts from fresh inputs.
    dropAddForm();
    m_showAddForm = false;
    closeEdit();
    showForms();
}

void TableauPortrait::openEdit(const QString &key)
{
    const auto it = m_cards.constFind(key);
    if (it == m_cards.cend() || m_shown.disabled)
        return;
    // Ends an edit open on another card and drops its changes, so there is at most one edit form
    // at a time.
    closeEdit();
    m_editKey = key;
    m_showAddForm = false;
    m_editedRow = it->row;
    m_editForm = makeForm(true, m_editCells, m_editedRow);
    m_editSave = new BaseButton(
            BaseButton::Params{.label = uiText(u"Ajouter"),
                               .icon = TarvikIcons::getIconData(QStringLiteral("icon-plus-rond")),
                               .width = tableElementLook().addButtonWidth,
                               .height = tableElementLook().addButtonHeight,
                               .fontWeight = 700,
                               .onPressed =
                                       [this] {
                                           saveEdit();
                                       }},
            m_editForm);
    m_editSave->setObjectName(QString::fromLatin1(kTableEditSaveName));
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, tableElementLook().formInset, 0, tableElementLook().formInset);
    line->addStretch();
    line->addWidget(m_editSave);
    line->addStretch();
    // The cast holds because makeForm() gives the form its layout through tableColumn(), which
    // creates a QVBoxLayout.
    static_cast<QVBoxLayout *>(m_editForm->layout())->addLayout(line);
    placeCards();
    showForms();
}

// The cells leave the list and the generation moves on before the deletion, so a late report
// cannot reach the store. The form can be deleted at once, unlike the edit form, because the
// button that adds a row lies outside it.
void TableauPortrait::dropAddForm()
{
    m_addCells.clear();
    ++m_addGeneration;
    delete m_addForm;
}

// Drops the edit without writing it. The generation moves on before the flush, so what the cells
// still held back is ignored. Without an open edit there are no cells and no form, so it can be
// called in any case.
void TableauPortrait::closeEdit()
{
    ++m_editGeneration;
    m_editKey.reset();
    m_editedRow = ValueMap();
    for (ElementView *cell : std::as_const(m_editCells))
        cell->flush();
    m_editCells.clear();
    // Later: its save button may be the one delivering a click.
    if (m_editForm) {
        m_editForm->hide();
        m_editForm->deleteLater();
        m_editForm = nullptr;
    }
}

void TableauPortrait::saveEdit()
{
    if (!m_editKey)
        return;
    // The flush must come before closeEdit(), which discards what the cells still hold. A blank
    // result leaves the form open and writes nothing.
    flush();
    if (isBlankRow(m_editedRow))
        return;
    // Copied first, because closeEdit() resets both. placeCards() then gives the card its buttons
    // back, and showForms() brings back the general button.
    const QString key = *m_editKey;
    const ValueMap row = m_editedRow;
    closeEdit();
    m_host.updateRow(key, row);
    placeCards();
    showForms();
}

void TableauPortrait::askDelete(const QString &key)
{
    if (!m_cards.contains(key))
        return;
    QPointer<TableauPortrait> self(this);
    confirmRowRemoval(m_host, [self, key] {
        if (self)
            self->deleteConfirmed(key);
    });
}

// Checks the card again, since the row may have gone while the question was open.
void TableauPortrait::deleteConfirmed(const QString &key)
{
    if (!m_cards.contains(key))
        return;
    // When the last row goes, the add form is to take its place. The row may still be in m_order
    // when showForms() runs, so the flag opens the form without waiting for the new value.
    if (m_order.size() == 1)
        m_showAddForm = true;
    m_host.removeRow(key);
    showForms();
}

// Reads the lines as shown, top to bottom, from the property set in showCard(). An unknown key
// gives an empty list.
QStringList TableauPortrait::cardLines(const QString &key) const
{
    QStringList out;
    const auto it = m_cards.constFind(key);
    if (it == m_cards.cend())
        return out;
    for (int i = 0; i < it->lines->count(); ++i)
        if (QWidget *w = it->lines->itemAt(i)->widget())
            out.append(w->property("plain").toString());
    return out;
}

BaseButton *TableauPortrait::editSave() const
{
    return m_editSave.data();
}

// Null for an unknown key. The button belongs to its card's frame and goes with it when the row or
// the columns change.
QToolButton *TableauPortrait::editAction(const QString &key) const
{
    const auto it = m_cards.constFind(key);
    return it == m_cards.cend() ? nullptr : it->edit;
}

QToolButton *TableauPortrait::deleteAction(const QString &key) const
{
    const auto it = m_cards.constFind(key);
    return it == m_cards.cend() ? nullptr : it->remove;
}

} // namespace tarvik
