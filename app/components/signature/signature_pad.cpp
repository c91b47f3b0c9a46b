/*
 * Collects pen, finger and mouse input as strokes, paints them and exports them as a PNG. The
 * pad's event handlers translate input into beginStroke, addPoint and endStroke on the controller,
 * whose changed signal makes the pad repaint. Screen and export share drawStrokes, so both show
 * the same lines. Points are kept in the pad's own coordinates and shifted only for an export. The
 * pad holds the controller by reference, so the controller must outlive it.
 */
#include "components/signature/signature_pad.h"

#include "theme/signature_colours.h"

#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabletEvent>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// Half of this, 1.25 px, reaches beyond the outermost points and has to fit into kExportMargin, or
// an export would cut the line's edge.
constexpr qreal kPenWidth = 2.5;

QRectF extentOf(const QList<SignaturePadController::Stroke> &strokes)
{
    bool any = false;
    qreal left = 0, top = 0, right = 0, bottom = 0;
    for (const SignaturePadController::Stroke &stroke : strokes) {
        for (const QPointF &p : stroke) {
            // The first point sets all four edges. Starting from the zeros instead would stretch
            // the box to the origin: points (10,20) and (60,45) must give 50 × 25, not 60 × 45.
            if (!any) {
                left = right = p.x();
                top = bottom = p.y();
                any = true;
                continue;
            }
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    }
    return any ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
}

void drawStrokes(QPainter &painter, const QList<SignaturePadController::Stroke> &strokes,
                 const QColor &ink)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const SignaturePadController::Stroke &stroke : strokes) {
        if (stroke.isEmpty())
            continue;
        // A path that holds just its start has no line to draw, so a single point is drawn on its
        // own; the round cap makes it a disc.
        if (stroke.size() == 1) {
            // A tap leaves a dot.
            painter.drawPoint(stroke.first());
            continue;
        }
        // One path per stroke lets the round joins apply at its corners and leaves a gap between
        // strokes.
        QPainterPath path(stroke.first());
        for (qsizetype i = 1; i < stroke.size(); ++i)
            path.lineTo(stroke.at(i));
        painter.drawPath(path);
    }
}

} // namespace

SignaturePadController::SignaturePadController(QObject *parent) : QObject(parent) { }

// Also true for a list of strokes that hold no points, which setStrokes can bring in.
bool SignaturePadController::isEmpty() const
{
    return std::all_of(m_strokes.cbegin(), m_strokes.cend(),
                       [](const Stroke &s) { return s.isEmpty(); });
}

void SignaturePadController::beginStroke(QPointF at)
{
    m_strokes.append(Stroke{at});
    m_drawing = true;
    Q_EMIT changed();
}

void SignaturePadController::addPoint(QPointF at)
{
    if (!m_drawing) {
        beginStroke(at);
        return;
    }
    // m_drawing is set only after beginStroke has appended a stroke, and setStrokes and clear
    // reset it, so last() finds a stroke here.
    m_strokes.last().append(at);
    Q_EMIT changed();
}

// Emits nothing, as no point changes, and may be called with no stroke under way.
void SignaturePadController::endStroke()
{
    m_drawing = false;
}

void SignaturePadController::setStrokes(QList<Stroke> strokes)
{
    m_strokes = std::move(strokes);
    m_drawing = false;
    Q_EMIT changed();
}

void SignaturePadController::clear()
{
    m_strokes.clear();
    // If this happens in the middle of a drag, the next addPoint starts a new stroke.
    m_drawing = false;
    Q_EMIT changed();
}

QSize SignaturePadController::exportSize() const
{
    if (isEmpty())
        return {};
    const QRectF extent = extentOf(m_strokes);
    // An extent of 50.3 × 25 gives 59 × 33. A single tap has a zero extent and still gives 8 × 8,
    // so an empty size means there are no points.
    return {int(std::ceil(extent.width())) + 2 * kExportMargin,
            int(std::ceil(extent.height())) + 2 * kExportMargin};
}

QByteArray SignaturePadController::toPngBytes() const
{
    const QSize size = exportSize();
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const SignatureColours &colours = signatureColours(currentTheme());
    // A new QImage holds undefined pixels until it is filled.
    image.fill(colours.exportBackground);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        const QRectF extent = extentOf(m_strokes);
        // Moves the strokes' top left corner to the margin: with left at 10 the shift is -6, and x
        // = 10 lands on 4.
        painter.translate(kExportMargin - extent.left(), kExportMargin - extent.top());
        drawStrokes(painter, m_strokes, colours.ink);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to tell it. A failed save returns
    // the same empty bytes as an empty pad.
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

SignaturePad::SignaturePad(SignaturePadController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QString::fromLatin1(kSignaturePadName));
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Strokes stay fixed to the top left corner, so a resize needs to repaint only the newly
    // exposed area.
    setAttribute(Qt::WA_StaticContents);
    setCursor(Qt::CrossCursor);
    // With the pad as context, the connection ends with it, while the controller may live on.
    connect(&m_controller, &SignaturePadController::changed, this, qOverload<>(&QWidget::update));
}

void SignaturePad::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // White whatever the theme: the signature is drawn in black.
    const SignatureColours &colours = signatureColours(currentTheme());
    painter.fillRect(rect(), colours.paper);
    drawStrokes(painter, m_controller.strokes(), colours.ink);
}

void SignaturePad::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_controller.beginStroke(event->position());
    event->accept();
}

void SignaturePad::mouseMoveEvent(QMouseEvent *event)
{
    // buttons() is the held state; button() is NoButton in every move event.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_controller.addPoint(event->position());
    event->accept();
}

void SignaturePad::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_controller.endStroke();
    event->accept();
}

void SignaturePad::tabletEvent(QTabletEvent *event)
{
    // Accepted, so that Qt sends no mouse event made from the same pen stroke.
    switch (event->type()) {
    case QEvent::TabletPress:
        m_controller.beginStroke(event->position());
        break;
    case QEvent::TabletMove:
        // A hovering pen also sends moves. Without this test addPoint would start a stroke before
        // the tip touches the pad.
        if (event->buttons() != Qt::NoButton || event->pressure() > 0)
            m_controller.addPoint(event->position());
        break;
    case QEvent::TabletRelease:
        m_controller.endStroke();
        break;
    default:
        break;
    }
    event->accept();
}

bool SignaturePad::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touch(static_cast<QTouchEvent *>(event));
        // A TouchBegin must be taken here, or Qt would not deliver the updates that follow it.
        return true;
    default:
        return QWidget::event(event);
    }
}

void SignaturePad::touch(QTouchEvent *event)
{
    // One finger draws; a second one is ignored rather than joined to the stroke.
    if (event->points().isEmpty()) {
        // first() below needs at least one point, and an event without points, as a cancel may be,
        // still has to end the stroke.
        m_controller.endStroke();
        event->accept();
        return;
    }
    const QEventPoint &point = event->points().first();
    switch (point.state()) {
    case QEventPoint::Pressed:
        m_controller.beginStroke(point.position());
        break;
    case QEventPoint::Updated:
        m_controller.addPoint(point.position());
        break;
    case QEventPoint::Released:
        m_controller.endStroke();
        break;
    // A first finger at rest while another moves arrives here and adds nothing.
    default:
        break;
    }
    // A cancel ends the stroke whatever the point's state; the points already drawn stay.
    if (event->type() == QEvent::TouchCancel)
        m_controller.endStroke();
    event->accept();
}

} // namespace tarvik
