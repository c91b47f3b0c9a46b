/*
 * Picks which of three child widgets to show from the size of the top-level window, not of the
 * widget itself. The static tests work on a metrics value alone; choose() feeds them the window's
 * present size and switches the stacked layout. It runs at construction, on show, on the widget's
 * own resize and on the window's, which an event filter reports once the widget has been shown.
 */
#include "components/layout/responsive.h"

#include <QEvent>
#include <QStackedLayout>

#include <algorithm>

namespace tarvik {

WindowMetrics Responsive::metricsOf(const QWidget &view)
{
    return {QSizeF(view.window()->size()), QMarginsF()};
}

bool Responsive::isMobile(const WindowMetrics &m)
{
    // The shorter side decides, so turning a device doesn't change the answer: 500x900 and 900x500
    // are both mobile, 600x900 is not.
    return std::min(m.size.width(), m.size.height()) < kMobileShortestSide;
}

bool Responsive::isDesktop(const WindowMetrics &m)
{
    return m.size.width() >= kDesktopWidth;
}

bool Responsive::isTablet(const WindowMetrics &m)
{
    // What the other two leave: 1000x700 is a tablet, while 1500x500 is mobile and desktop at once
    // and so no tablet.
    return !isMobile(m) && !isDesktop(m);
}

bool Responsive::isLandscape(const WindowMetrics &m)
{
    return m.size.width() > m.size.height();
}

bool Responsive::isPortrait(const WindowMetrics &m)
{
    return !isLandscape(m);
}

bool Responsive::isMobileLandscape(const WindowMetrics &m)
{
    return isMobile(m) && isLandscape(m);
}

bool Responsive::isMobilePortrait(const WindowMetrics &m)
{
    return isMobile(m) && isPortrait(m);
}

bool Responsive::isTabletLandscape(const WindowMetrics &m)
{
    return isTablet(m) && isLandscape(m);
}

double Responsive::getWidth(const WindowMetrics &m)
{
    return m.size.width();
}

double Responsive::getSafeLeft(const WindowMetrics &m, double orValue)
{
    return isMobileLandscape(m) ? m.safeArea.left() : orValue;
}

double Responsive::getSafeRight(const WindowMetrics &m)
{
    return isMobileLandscape(m) ? m.safeArea.right() : kSafeSideDefault;
}

Responsive::Child Responsive::childFor(const WindowMetrics &m)
{
    if (isDesktop(m))
        return Child::Desktop;
    if (isTablet(m))
        return Child::Tablet;
    return Child::Mobile;
}

Responsive::Responsive(QWidget *mobile, QWidget *tablet, QWidget *desktop, QWidget *parent)
    : QWidget(parent), m_children{mobile, tablet, desktop}, m_stack(new QStackedLayout(this))
{
    for (QWidget *child : m_children)
        m_stack->addWidget(child);
    choose();
}

QWidget *Responsive::currentChild() const
{
    return m_stack->currentWidget();
}

bool Responsive::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched.data() && event->type() == QEvent::Resize)
        choose();
    return QWidget::eventFilter(watched, event);
}

void Responsive::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
    choose();
}

void Responsive::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    choose();
}

void Responsive::follow()
{
    // The window may change when the view is put elsewhere.
    QWidget *top = window();
    // When this widget is itself the top level, resizeEvent() already covers it.
    if (top == m_watched || top == this)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = top;
    m_watched->installEventFilter(this);
}

void Responsive::choose()
{
    // The enum's value is the index, so Child and the array filled in the constructor must keep
    // the same order.
    m_stack->setCurrentWidget(m_children[int(childFor(metricsOf(*this)))]);
}

} // namespace tarvik
