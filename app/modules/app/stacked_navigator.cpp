#include "modules/app/stacked_navigator.h"

#include "core/log.h"

namespace tarvik {

StackedNavigator::StackedNavigator(RouteTable routes, QWidget *parent)
    : QStackedWidget(parent), m_routes(std::move(routes))
{
    setObjectName(QStringLiteral("navigator"));
}

StackedNavigator::~StackedNavigator()
{
    // Code outside the screens must not reach a navigator that is gone.
    if (rootNavigator() == this)
        setRootNavigator(nullptr);
}

void StackedNavigator::push(const QString &route, const Value &arguments)
{
    open(route, arguments);
    showTop();
}

void StackedNavigator::pushThen(const QString &route, const Value &arguments,
                                std::function<void()> onClosed)
{
    open(route, arguments, std::move(onClosed));
    showTop();
}

void StackedNavigator::replace(const QString &route, const Value &arguments)
{
    if (!m_stack.isEmpty())
        closeTop();
    open(route, arguments);
    showTop();
}

void StackedNavigator::pop(const Value &)
{
    if (!canPop())
        return;
    closeTop();
    showTop();
}

void StackedNavigator::popUntil(const QString &route)
{
    bool changed = false;
    while (canPop() && m_stack.last().name != route) {
        closeTop();
        changed = true;
    }
    if (changed)
        showTop();
}

void StackedNavigator::pushAndRemoveAll(const QString &route, const Value &arguments)
{
    while (!m_stack.isEmpty())
        closeTop();
    open(route, arguments);
    showTop();
}

QString StackedNavigator::currentRoute() const
{
    return m_stack.isEmpty() ? QString() : m_stack.last().name;
}

Value StackedNavigator::currentArguments() const
{
    return m_stack.isEmpty() ? Value() : m_stack.last().arguments;
}

bool StackedNavigator::canPop() const
{
    return m_stack.size() > 1;
}

QStringList StackedNavigator::routeNames() const
{
    QStringList names;
    for (const Entry &entry : m_stack)
        names.append(entry.name);
    return names;
}

QWidget *StackedNavigator::currentScreen() const
{
    return m_stack.isEmpty() ? nullptr : m_stack.last().screen;
}

void StackedNavigator::open(const QString &route, const Value &arguments,
                            std::function<void()> onClosed)
{
    if (!m_routes.contains(route))
        qCInfo(lcUi).noquote() << "No screen for route" << route << "- showing the splash screen";
    QWidget *screen = m_routes.build(route, arguments);
    if (!screen)
        screen = new QWidget;
    addWidget(screen);
    m_stack.append({route, arguments, screen, std::move(onClosed)});
}

void StackedNavigator::closeTop()
{
    const Entry top = m_stack.takeLast();
    removeWidget(top.screen);
    top.screen->hide();
    // The screen may be the one asking to close: it goes once its handler has returned.
    top.screen->deleteLater();
    // From the event loop, so that the watcher may navigate without cutting into this change.
    if (top.onClosed)
        QMetaObject::invokeMethod(this, top.onClosed, Qt::QueuedConnection);
}

void StackedNavigator::showTop()
{
    if (QWidget *screen = currentScreen())
        setCurrentWidget(screen);
    Q_EMIT routeChanged(currentRoute());
}

} // namespace tarvik
