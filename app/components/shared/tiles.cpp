/*
 * Makes the rows of a choice, a mark beside a label, and the labels that fit a text into limited
 * room. TileMark draws the state it is given and, being a button, reports clicks; the tiles around
 * it handle taps on the rest of the row. CheckboxTile does not change its own value: report()
 * passes the negated value to the caller's callback. RadioTileBase sends a click on the disc to
 * chooseRadio() and a tap on the row to chooseRow(). ElidedLabel cuts its text to one line,
 * LinesLabel to a given number of lines.
 */
#include "components/shared/tiles.h"

#include "components/kit_look.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>

namespace tarvik {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // Ignored lets the layout make the label narrower than its text; paintEvent() then shortens
    // what is drawn.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // The zero width lets a row shrink below the text's length, while the height still keeps one
    // line.
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect box = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, box.width());
    painter.setPen(palette().color(foregroundRole()));
    // At the layout's start edge, but in the text's own direction, as every other label: laid
    // out right to left, a French "Consignes *" would show its asterisk in front.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)
            | Qt::AlignAbsolute | Qt::AlignVCenter;
    const int direction
            = shown.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    painter.drawText(box, int(align) | Qt::TextSingleLine | direction, shown);
}

// At least one line is needed: with a limit of 0, linesAt() would never meet its stop at
// m_maxLines - 1 and would return the whole text.
LinesLabel::LinesLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(text, parent), m_maxLines(qMax(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth(), and the label would get the
    // height of a single line.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Breaks the text into the lines to show. Both heightForWidth() and paintEvent() call it, so
// measuring and drawing follow the same rules.
QStringList LinesLabel::linesAt(int width) const
{
    QStringList lines;
    if (width <= 0 || text().isEmpty())
        return lines;
    QTextLayout layout(text(), font());
    QTextOption option;
    // A word longer than the width is broken inside instead of running over the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how many characters the line takes, so it must be set before
        // textLength() is read.
        line.setLineWidth(width);
        // With a limit of 2, the first line is added as the layout broke it; at the second, size
        // is 1 and everything left goes into it. With a limit of 1 the first line takes the whole
        // text.
        if (lines.size() == m_maxLines - 1) {
            // The last line shown takes the rest of the text, cut to the width.
            const QString rest = text().mid(line.textStart()).simplified();
            // simplified() has turned line breaks in the rest into spaces, so it draws as one
            // line. It gets an ellipsis only if it does not fit.
            lines.append(fontMetrics().elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text().mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int LinesLabel::heightForWidth(int width) const
{
    // An empty text or a width of 0 gives no lines, yet still reserves the height of one.
    const int count = qMax(1, int(linesAt(width).size()));
    return count * fontMetrics().lineSpacing();
}

QSize LinesLabel::sizeHint() const
{
    // Wishes for the whole text on one line; under the Ignored policy this width is no demand.
    return {fontMetrics().horizontalAdvance(text()), fontMetrics().lineSpacing()};
}

QSize LinesLabel::minimumSizeHint() const
{
    return {0, fontMetrics().lineSpacing()};
}

void LinesLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect box = contentsRect();
    const QStringList lines = linesAt(box.width());
    const int step = fontMetrics().lineSpacing();
    // Centres the block of lines: two lines of 20 in a box 60 high start 10 below its top. Text
    // taller than the box starts at the top, so its first line stays visible.
    int y = box.top() + qMax(0, (box.height() - int(lines.size()) * step) / 2);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft);
    for (const QString &line : lines) {
        painter.drawText(QRect(box.left(), y, box.width(), step),
                         int(align | Qt::AlignVCenter) | Qt::TextSingleLine, line);
        y += step;
    }
}

TileMark::TileMark(Shape shape, QWidget *parent)
    : QAbstractButton(parent), m_shape(shape), m_active(theme().primary), m_mark(theme().tileMark),
      m_disabled(theme().onButtonDisabled), m_tick(theme().onPrimary)
{
    setObjectName(shape == Shape::Box ? QStringLiteral("tileBox") : QStringLiteral("tileRadio"));
    setCursor(Qt::PointingHandCursor);
    // The mark takes the focus from the Tab key but not from a click.
    setFocusPolicy(Qt::TabFocus);
    // The mark is drawn small, but the finger gets a full target around it.
    const int side
            = qMax(kitLook().tileIndicatorSize + 2 * (kitLook().tileGap / 2), theme().touchTarget);
    // The larger of two sizes: an indicator of 18 with a gap of 8 needs 26, so a touch target of
    // 48 would win.
    setFixedSize(side, side);
}

// Only this sets the state drawn. The button's own checked state is not used, so a click alone
// does not turn the mark on.
void TileMark::setOn(bool on)
{
    m_on = on;
    update();
}

void TileMark::setCallerColour(const std::optional<QColor> &colour)
{
    m_caller = colour;
    update();
}

QSize TileMark::sizeHint() const
{
    return size();
}

void TileMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = kitLook().tileIndicatorSize;
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(rect()).center());
    const QColor active = m_caller.value_or(m_active);
    // Disabled wins over on, and the caller's colour replaces only the active one, so a disabled
    // mark never shows it.
    const QColor colour = !isEnabled() ? m_disabled : (m_on ? active : m_mark);
    const qreal stroke = kitLook().markStroke;
    if (m_shape == Shape::Box) {
        // The outline is drawn on a path half a stroke inside, so its outer edge matches the
        // filled box, which has no pen.
        const QRectF inner = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        if (m_on) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRoundedRect(box, kitLook().markRadius, kitLook().markRadius);
            QPen pen(m_tick, stroke);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            QPainterPath tick;
            // The points are shares of the side, so the tick scales with it: at 20 it runs from
            // (4.4, 10.4) down to (8.4, 14.4) and up to (15.6, 6).
            tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
            tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.72);
            tick.lineTo(box.left() + side * 0.78, box.top() + side * 0.30);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        } else {
            painter.setPen(QPen(colour, stroke));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(inner, kitLook().markRadius, kitLook().markRadius);
        }
        return;
    }
    painter.setPen(QPen(colour, stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
    if (m_on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // 28 % off each edge leaves a dot 44 % of the side wide, 8.8 at a side of 20.
        const qreal dot = side * 0.28;
        painter.drawEllipse(box.adjusted(dot, dot, -dot, -dot));
    }
}

// The label reads m_params.label because `params` has been moved from by then. This needs m_params
// declared before m_label in the class.
CheckboxTile::CheckboxTile(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_box(new TileMark(TileMark::Shape::Box, this)),
      m_label(new ElidedLabel(m_params.label, this))
{
    setObjectName(QStringLiteral("checkboxTile"));
    m_box->setOn(m_params.value);
    m_box->setCallerColour(m_params.activeColour);
    m_box->setEnabled(!m_params.disabled);
    m_label->setObjectName(QStringLiteral("tileLabel"));
    m_label->setEnabled(!m_params.disabled);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_box);
    row->addWidget(m_label, 1);
    if (!m_params.disabled)
        setCursor(Qt::PointingHandCursor);
    // The box's new value is the negation of the tile's.
    connect(m_box, &QAbstractButton::clicked, this, [this] { report(!m_params.value); });
}

void CheckboxTile::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes the tile receive the matching release; an ignored press would go
    // on to the parent.
    event->accept();
}

void CheckboxTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Serves taps beside the mark, which handles its own clicks. Letting go outside the tile gives
    // up the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        report(!m_params.value);
    // Only the event is touched after report(), as the tile may be gone by then.
    event->accept();
}

void CheckboxTile::report(bool value)
{
    // Only the mark and the label are disabled, not the tile itself, so taps on a disabled tile
    // still arrive and must be stopped here.
    if (m_params.disabled || !m_params.onChanged)
        return;
    // A copy: the callback may delete this tile.
    const std::function<void(bool)> run = m_params.onChanged;
    run(value);
}

RadioTileBase::RadioTileBase(const QString &label, bool active, QWidget *parent)
    : QWidget(parent), m_radio(new TileMark(TileMark::Shape::Disc, this)),
      m_label(new LinesLabel(label, kitLook().tileRadioLines, this)), m_ink(theme().tileInk)
{
    setObjectName(QStringLiteral("radioTile"));
    // The radio's enabled state doubles as the tile's active flag: mousePressEvent() reads it
    // back.
    m_radio->setEnabled(active);
    m_label->setObjectName(QStringLiteral("tileLabel"));
    m_label->setEnabled(active);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_radio, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1);
    if (active)
        setCursor(Qt::PointingHandCursor);
    connect(m_radio, &QAbstractButton::clicked, this, [this] { chooseRadio(); });
}

void RadioTileBase::paintEvent(QPaintEvent *)
{
    if (!m_pressed)
        return;
    QPainter painter(this);
    // Painted before the mark and the label, which therefore stay on top of the ink.
    painter.fillRect(rect(), m_ink);
}

void RadioTileBase::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_radio->isEnabled()) {
        m_pressed = true;
        update();
    }
    event->accept();
}

void RadioTileBase::mouseReleaseEvent(QMouseEvent *event)
{
    // Clears the flag whether or not the pointer is still inside, so the ink goes away even when
    // the tap is given up. chooseRow() runs last, and no member is read after it.
    const bool wasPressed = std::exchange(m_pressed, false);
    update();
    event->accept();
    if (wasPressed && rect().contains(event->position().toPoint()))
        chooseRow();
}

} // namespace tarvik
