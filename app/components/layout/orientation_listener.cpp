/*
 * Tells the owner of a view when the view's window changes between portrait and landscape. One
 * object filters events from the view, to learn when it is shown, and from the window the view is
 * then in, to see its resizes. A resize compares the present shape with the last one recorded and
 * calls back only on a difference.
 */
#include "components/layout/orientation_listener.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tarvik {

OrientationListener::OrientationListener(QWidget &view, std::function<void()> onOrientationChanged)
    : QObject(&view), m_view(&view), m_changed(std::move(onOrientationChanged))
{
    view.installEventFilter(this);
    if (view.isVisible())
        watchWindow();
}

OrientationListener::Orientation OrientationListener::current() const
{
    const QSize size = m_view->window()->size();
    return size.width() > size.height() ? Orientation::Landscape : Orientation::Portrait;
}

void OrientationListener::watchWindow()
{
    QWidget *window = m_view->window();
    // A view moved to another window is followed from its next show; the old window loses the
    // filter, so its resizes no longer count.
    if (window != m_window.data()) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window != m_view.data())
            window->installEventFilter(this);
    }
    // Recorded once the first frame is drawn.
    QTimer::singleShot(0, this, [this] {
        if (m_view)
            m_last = current();
    });
}

bool OrientationListener::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view.data() && event->type() == QEvent::Show)
        watchWindow();
    if (watched == m_window.data() && event->type() == QEvent::Resize && m_view) {
        const Orientation now = current();
        // With nothing recorded yet this stays false. Going from 900x600 to 600x600 is a turn, as
        // equal sides count as portrait.
        const bool turned = m_last && *m_last != now;
        m_last = now;
        if (turned && m_changed)
            m_changed();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarvik
