/*
 * Keeps a list of open routes in step with the widgets of a stacked widget. The public operations
 * combine open() and closeTop(), then call showTop() once, so a compound change such as a
 * replacement emits a single routeChanged. Openers' callbacks are collected in m_closed and run
 * later from the event loop, or from the destructor for those marked to be told at teardown.
 */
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
    // An opener awaiting a screen it made learns that it went, or it would wait for ever. A
    // route's watcher is not told: what it would do next needs this navigator.
    QList<Closed> closed = std::exchange(m_closed, {});
    while (!m_stack.isEmpty()) {
        Entry top = m_stack.takeLast();
        if (top.onClosed)
            closed.append({std::move(top.onClosed), Value(), top.toldAtTeardown});
    }
    // Both lists are emptied before the first callback runs, so one that queries the navigator
    // finds no route. Closings already queued come first with their own results, then the open
    // screens from top to bottom with a null one.
    for (const Closed &entry : closed) {
        if (entry.toldAtTeardown)
            entry.onClosed(entry.result);
    }
}

void StackedNavigator::push(const QString &route, const Value &arguments)
{
    open(route, arguments);
    showTop();
}

void StackedNavigator::pushThen(const QString &route, const Value &arguments,
                                std::function<void(const Value &)> onClosed)
{
    open(route, arguments, std::move(onClosed));
    showTop();
}

void StackedNavigator::replace(const QString &route, const Value &arguments)
{
    // Unlike pop(), this may close the only screen, as another is opened at once.
    if (!m_stack.isEmpty())
        closeTop();
    open(route, arguments);
    showTop();
}

void StackedNavigator::pop(const Value &result)
{
    // The bottom screen cannot be popped, so the window keeps something to show.
    if (!canPop())
        return;
    closeTop(result);
    showTop();
}

void StackedNavigator::popUntil(const QString &route)
{
    bool changed = false;
    // Stops at the nearest match or at the bottom: with home, list and detail open, "list" leaves
    // two screens and an unopened name leaves home.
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

void StackedNavigator::pushScreen(const QString &name, QWidget *screen,
                                  std::function<void(const Value &)> onClosed)
{
    // Every entry needs a widget, because closeTop() dereferences it unchecked.
    if (!screen)
        screen = new QWidget;
    addWidget(screen);
    // The last value marks this opener to be told at teardown; entries made by open() keep the
    // default, false.
    m_stack.append({name, Value(), screen, std::move(onClosed), true});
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
                            std::function<void(const Value &)> onClosed)
{
    if (!m_routes.contains(route))
        qCInfo(lcUi).noquote() << "No screen for route" << route << "- showing the splash screen";
    QWidget *screen = m_routes.build(route, arguments);
    if (!screen)
        screen = new QWidget;
    addWidget(screen);
    m_stack.append({route, arguments, screen, std::move(onClosed)});
}

void StackedNavigator::closeTop(const Value &result)
{
    // Off the list before the widget is removed, so whatever reacts to the removal already sees
    // the new top.
    const Entry top = m_stack.takeLast();
    removeWidget(top.screen);
    top.screen->hide();
    // The screen may be the one asking to close: it goes once its handler has returned.
    top.screen->deleteLater();
    if (top.onClosed) {
        // From the event loop, so that the opener may navigate without cutting into this change.
        m_closed.append({top.onClosed, result, top.toldAtTeardown});
        // Only the first closing queues a call. Three screens closed in one operation share it,
        // and their openers are told top first.
        if (m_closed.size() == 1)
            QMetaObject::invokeMethod(this, &StackedNavigator::tellClosed, Qt::QueuedConnection);
    }
}

void StackedNavigator::tellClosed()
{
    // Taken out before the callbacks run: a screen closed by one of them starts a fresh list and
    // queues its own call.
    const QList<Closed> closed = std::exchange(m_closed, {});
    for (const Closed &entry : closed)
        entry.onClosed(entry.result);
}

void StackedNavigator::showTop()
{
    if (QWidget *screen = currentScreen())
        setCurrentWidget(screen);
    Q_EMIT routeChanged(currentRoute());
}

} // namespace tarvik
