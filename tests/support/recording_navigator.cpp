/*
 * Keeps a route stack and a log of calls without showing any window. Each navigation call is
 * logged first and then applied to the stack, so a call that changes nothing still appears in the
 * log. Two lists run in parallel, one with the routes and one with the screen and callback behind
 * each route, and they must grow and shrink together.
 */
#include "support/recording_navigator.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

namespace tarvik::testing {

// The initial route goes on the stack without a logged call, so the log starts empty.
RecordingNavigator::RecordingNavigator(const QString &initialRoute)
{
    if (!initialRoute.isEmpty())
        add({initialRoute, Value()}, Held());
}

RecordingNavigator::~RecordingNavigator()
{
    // As the window's navigator: only an opener awaiting a screen it made is told.
    while (!m_stack.isEmpty()) {
        m_stack.removeLast();
        // Both lists are shortened before the callback runs, so it finds its own route already
        // gone.
        const Held held = m_held.takeLast();
        delete held.screen;
        if (held.onClosed && held.toldAtTeardown)
            held.onClosed(Value());
    }
}

void RecordingNavigator::add(const Route &route, Held held)
{
    m_stack.append(route);
    m_held.append(std::move(held));
}

void RecordingNavigator::removeTop(const Value &result)
{
    m_stack.removeLast();
    // The screen is deleted before its callback runs, so the callback must not use it. The queued
    // call is bound to the application, so a test has to run the event loop to see it.
    const Held held = m_held.takeLast();
    delete held.screen;
    // From the event loop, as the window's navigator does.
    if (held.onClosed)
        QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [onClosed = held.onClosed, result] { onClosed(result); }, Qt::QueuedConnection);
}

void RecordingNavigator::pushThen(const QString &route, const Value &arguments,
                                  std::function<void(const Value &)> onClosed)
{
    m_calls.append({Op::Push, route, arguments});
    add({route, arguments}, {nullptr, std::move(onClosed), false});
}

void RecordingNavigator::pushScreen(const QString &name, QWidget *screen,
                                    std::function<void(const Value &)> onClosed)
{
    m_calls.append({Op::PushScreen, name, Value()});
    add({name, Value()}, {screen, std::move(onClosed), true});
}

QWidget *RecordingNavigator::topScreen() const
{
    return m_held.isEmpty() ? nullptr : m_held.last().screen;
}

void RecordingNavigator::push(const QString &route, const Value &arguments)
{
    m_calls.append({Op::Push, route, arguments});
    add({route, arguments}, Held());
}

void RecordingNavigator::replace(const QString &route, const Value &arguments)
{
    m_calls.append({Op::Replace, route, arguments});
    // The opener of the replaced route is told with a null result.
    if (!m_stack.isEmpty())
        removeTop();
    add({route, arguments}, Held());
}

void RecordingNavigator::pop(const Value &result)
{
    m_calls.append({Op::Pop, QString(), result});
    // The bottom route stays, though the refused pop is already logged.
    if (canPop())
        removeTop(result);
}

void RecordingNavigator::popUntil(const QString &route)
{
    m_calls.append({Op::PopUntil, route, Value()});
    // With a, b, c on the stack, going back to b leaves a, b; an unknown name leaves a.
    while (canPop() && m_stack.last().name != route)
        removeTop();
}

void RecordingNavigator::pushAndRemoveAll(const QString &route, const Value &arguments)
{
    m_calls.append({Op::PushAndRemoveAll, route, arguments});
    // Unlike popUntil, this closes the bottom route too.
    while (!m_stack.isEmpty())
        removeTop();
    add({route, arguments}, Held());
}

QString RecordingNavigator::currentRoute() const
{
    return m_stack.isEmpty() ? QString() : m_stack.last().name;
}

Value RecordingNavigator::currentArguments() const
{
    return m_stack.isEmpty() ? Value() : m_stack.last().arguments;
}

bool RecordingNavigator::canPop() const
{
    return m_stack.size() > 1;
}

QStringList RecordingNavigator::routeNames() const
{
    QStringList names;
    for (const Route &r : m_stack)
        names.append(r.name);
    return names;
}

} // namespace tarvik::testing
