/*
 * Covers a parent widget with a tinted veil and a centred busy indicator, and keeps mouse input
 * from reaching it. The layer stands outside the parent's layout: it takes the parent's rectangle
 * when made, then eventFilter() follows each resize and raises it above children added later. The
 * mouse and wheel handlers accept their events, because an ignored one would go on to the parent.
 */
#include "components/shared/progress.h"

#include "components/core/busy_indicator.h"
#include "components/kit_look.h"
#include "theme/theme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tarvik {

Progress::Progress(QWidget *parent, qreal opacity)
    : QWidget(parent), m_opacity(opacity), m_veil(theme().busyVeil),
      m_indicator(new BusyIndicator(kitLook().busyIndicatorSize, this))
{
    setObjectName(QStringLiteral("progress"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_indicator, 0, Qt::AlignCenter);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        raise();
    }
}

void Progress::setVeil(const QColor &veil)
{
    m_veil = veil;
    update();
}

bool Progress::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void Progress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor veil = m_veil;
    // The veil's own alpha is scaled, so an opaque colour at opacity 0.1 is drawn with alpha 0.1.
    // m_veil keeps the unscaled colour.
    veil.setAlphaF(float(m_veil.alphaF() * m_opacity));
    painter.fillRect(rect(), veil);
}

// The screen under the layer is busy: its taps stop here.
void Progress::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void Progress::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void Progress::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void Progress::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

} // namespace tarvik
