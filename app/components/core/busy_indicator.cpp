/*
 * Draws an open arc and turns it by advancing an angle on a timer, each tick asking for a repaint.
 * Showing the widget starts the timer and hiding it stops it, so a hidden one costs no ticks.
 */
#include "components/core/busy_indicator.h"

#include <QPainter>
#include <QTimer>

namespace tarvik {

namespace {
constexpr int kStepDegrees = 12;
constexpr int kFrameMs = 33;
constexpr int kArcDegrees = 270;
} // namespace

BusyIndicator::BusyIndicator(int size, QWidget *parent)
    : QWidget(parent), m_size(size), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("busyIndicator"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // At 12 degrees every 33 ms a turn takes 30 ticks, about one second.
        m_angle = (m_angle + kStepDegrees) % 360;
        update();
    });
}

QSize BusyIndicator::sizeHint() const
{
    return {m_size, m_size};
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tenth of the size, but at least 2: size 40 gives 4, size 16 gives 2.
    const qreal stroke = qMax(2.0, m_size / 10.0);
    QPen pen(palette().color(QPalette::Highlight), stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on the arc's path, so the inset keeps its outer half inside the widget.
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // Qt counts sixteenths of a degree, anticlockwise from three o'clock.
    painter.drawArc(box, -m_angle * 16, kArcDegrees * 16);
}

void BusyIndicator::showEvent(QShowEvent *)
{
    m_timer->start(kFrameMs);
}

void BusyIndicator::hideEvent(QHideEvent *)
{
    m_timer->stop();
}

} // namespace tarvik
