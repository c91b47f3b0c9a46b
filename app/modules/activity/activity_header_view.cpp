/*
 * Keeps a search field at the height that suits its window: the constructor makes a first choice,
 * each show looks up the current top-level window and starts listening to it, and each resize of
 * that window sets the height again.
 */
#include "modules/activity/activity_header_view.h"

#include "components/layout/responsive.h"
#include "core/translation_service.h"
#include "modules/activity/activity_look.h"

#include <QEvent>

namespace tarvik::activity_setup {

ActivityHeaderView::ActivityHeaderView(std::function<void(const QString &)> onChanged,
                                       QWidget *parent)
    : SearchInput(uiText(u"Rechercher"), nullptr, nullptr, std::move(onChanged), parent)
{
    setObjectName(QStringLiteral("searchInput"));
    setProperty("role", QStringLiteral("activitySearch"));
    setFixedHeight(heightForWindow());
}

int ActivityHeaderView::heightForWindow() const
{
    const ActivityLook &look = activityLook();
    return Responsive::isDesktop(Responsive::metricsOf(*this)) ? look.headerDesktopHeight
                                                               : look.headerHeight;
}

void ActivityHeaderView::showEvent(QShowEvent *event)
{
    SearchInput::showEvent(event);
    follow();
}

bool ActivityHeaderView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        setFixedHeight(heightForWindow());
    return SearchInput::eventFilter(watched, event);
}

void ActivityHeaderView::follow()
{
    QWidget *top = window();
    if (top != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = top;
        // A field without a parent is its own window and puts no filter on itself. The former
        // window's filter is already off here, so a field moved to another window follows one at a
        // time.
        if (top && top != this)
            top->installEventFilter(this);
    }
    setFixedHeight(heightForWindow());
}

} // namespace tarvik::activity_setup
