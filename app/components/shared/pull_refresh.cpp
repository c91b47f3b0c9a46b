#include "components/shared/pull_refresh.h"

#include "components/core/busy_indicator.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace tarvik {

PullToRefresh::PullToRefresh(QAbstractScrollArea &area, std::function<void()> onRefresh)
    : QObject(&area), m_area(&area), m_viewport(area.viewport()), m_onRefresh(std::move(onRefresh)),
      m_indicator(new BusyIndicator(24, &area))
{
    m_indicator->hide();
    area.viewport()->installEventFilter(this);
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        // Only a drag that starts with the list at its top pulls.
        m_tracking = press->button() == Qt::LeftButton
                && m_area->verticalScrollBar()->value() == m_area->verticalScrollBar()->minimum();
        // On the screen: the viewport itself moves with the pull.
        m_startY = press->globalPosition().y();
        return false;
    }
    case QEvent::MouseMove:
        if (m_tracking) {
            const qreal distance
                    = static_cast<QMouseEvent *>(event)->globalPosition().y() - m_startY;
            setPull(distance);
            // Past a few pixels the drag is a pull, not a tap on a row.
            return m_progress > 0.05;
        }
        return false;
    case QEvent::MouseButtonRelease: {
        if (!m_tracking)
            return false;
        m_tracking = false;
        const bool armed = isArmed();
        const bool pulled = m_progress > 0.05;
        setPull(0);
        if (armed && m_onRefresh)
            m_onRefresh();
        // A pull let go is no tap on the row under it.
        return pulled;
    }
    default:
        return false;
    }
}

void PullToRefresh::setPull(qreal distance)
{
    const qreal arm = std::max<qreal>(m_area->viewport()->height() / 6.0, 1);
    m_progress = std::clamp<qreal>(distance / arm, 0, 1);
    const int shift = int(kShift * m_progress);
    QWidget *viewport = m_area->viewport();
    // The content follows the pull by the viewport's own offset within the area.
    const QRect frame = m_area->contentsRect();
    viewport->move(viewport->x(), frame.top() + shift);
    if (m_progress <= 0) {
        m_indicator->hide();
        return;
    }
    const QSize size = m_indicator->sizeHint();
    m_indicator->setGeometry((m_area->width() - size.width()) / 2, frame.top(), size.width(),
                             size.height());
    m_indicator->setVisible(shift > 4);
    m_indicator->raise();
}

} // namespace tarvik
