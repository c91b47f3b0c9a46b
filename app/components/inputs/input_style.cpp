/*
 * Restyles widgets whose look hangs on a dynamic property, and paints the fields' small glyphs as
 * vector shapes. A KitGlyph gets its colour from the style sheet through glyphColor, selected by
 * the kind set in its constructor, and hands shape, colour and rectangle to paintKitGlyph, which
 * needs only a painter and can serve other callers. The widget ignores the mouse until
 * setClickable turns input on; a click is then a left press and a release both inside it.
 */
#include "components/inputs/input_style.h"

#include "components/kit_look.h"
#include "theme/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace tarvik {

void setStyleState(QWidget *widget, const char *name, const QVariant &value)
{
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // A widget not yet polished reads the property when it is.
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    // Property selectors are not matched again when the property changes, so the old rules are
    // dropped and the new ones applied by hand.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void showInside(QWidget *view)
{
    const QWidget *parent = view->parentWidget();
    if (view->isHidden() || (parent && parent->isVisible()))
        view->show();
}

KitGlyph::KitGlyph(Shape shape, const char *kind, QWidget *parent) : QWidget(parent), m_shape(shape)
{
    setObjectName(QStringLiteral("kitGlyph"));
    setProperty("kind", QLatin1String(kind));
    const int size = kitLook().inputGlyphSize;
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KitGlyph::setGlyphColor(const QColor &color)
{
    m_color = color;
    update();
}

void KitGlyph::setClickable(bool clickable)
{
    m_clickable = clickable;
    // A glyph that takes taps gets a full target; it draws at the same size.
    const int size = clickable ? theme().touchTarget : kitLook().inputGlyphSize;
    setFixedSize(size, size);
    // While transparent, the glyph lets a tap fall through to the widget under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize KitGlyph::sizeHint() const
{
    return size();
}

void KitGlyph::mousePressEvent(QMouseEvent *event)
{
    m_pressed = m_clickable && event->button() == Qt::LeftButton;
    // Accepted for every button, so that the press does not travel on to the parent.
    event->accept();
}

void KitGlyph::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = rect().contains(event->position().toPoint());
    const bool fire = m_pressed && inside;
    // Reset before the signal, so a slot finds the press already over. A release outside the
    // rectangle ends the press without a click.
    m_pressed = false;
    event->accept();
    if (fire)
        Q_EMIT clicked();
}

void KitGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintKitGlyph(p, m_shape, m_color, QRectF(rect()), palette().color(QPalette::Base));
}

void paintKitGlyph(QPainter &p, KitGlyph::Shape shape, const QColor &color, const QRectF &area,
                   const QColor &base)
{
    using Shape = KitGlyph::Shape;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24 unit grid, as the platform's icons are.
    const qreal unit
            = qMin(qMin(area.width(), area.height()), qreal(kitLook().inputGlyphSize)) / 24.0;
    // Centres the grid in the area. With a glyph size of 24 and an area of 48 by 48, unit is 1 and
    // the origin moves by 12 each way.
    p.translate(area.x() + (area.width() - 24 * unit) / 2,
                area.y() + (area.height() - 24 * unit) / 2);
    p.scale(unit, unit);
    QPen pen(color, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setBrush(Qt::NoBrush);
    switch (shape) {
    case Shape::ExpandMore: {
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
        break;
    }
    case Shape::Cancel: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 10, 10);
        // Drawn after the disc and in the background colour, so the cross looks cut out of it.
        QPen cross(base, 2.0);
        cross.setCapStyle(Qt::RoundCap);
        p.setPen(cross);
        p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
        p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
        break;
    }
    case Shape::Calendar: {
        p.setPen(pen);
        p.drawRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 6));
        p.drawLine(QPointF(16, 3), QPointF(16, 6));
        break;
    }
    case Shape::Clock: {
        p.setPen(pen);
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
        break;
    }
    }
    p.restore();
}

} // namespace tarvik
