#include "support/recording_navigator.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tarvik::testing {

RecordingNavigator::RecordingNavigator(const QString &initialRoute)
{
    if (!initialRoute.isEmpty()) {
        m_stack.append({initialRoute, Value()});
        m_watchers.append(std::function<void()>());
    }
}

void RecordingNavigator::removeTop()
{
    m_stack.removeLast();
    std::function<void()> watcher = m_watchers.takeLast();
    if (watcher)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(watcher),
                                  Qt::QueuedConnection);
}

void RecordingNavigator::pushThen(const QString &route, const Value &arguments,
                                  std::function<void()> onClosed)
{
    m_calls.append({Op::Push, route, arguments});
    m_stack.append({route, arguments});
    m_watchers.append(std::move(onClosed));
}

void RecordingNavigator::push(const QString &route, const Value &arguments)
{
    m_calls.append({Op::Push, route, arguments});
    m_stack.append({route, arguments});
    m_watchers.append(std::function<void()>());
}

void RecordingNavigator::replace(const QString &route, const Value &arguments)
{
    m_calls.append({Op::Replace, route, arguments});
    if (!m_stack.isEmpty())
        removeTop();
    m_stack.append({route, arguments});
    m_watchers.append(std::function<void()>());
}

void RecordingNavigator::pop(const Value &result)
{
    m_calls.append({Op::Pop, QString(), result});
    if (canPop())
        removeTop();
}

void RecordingNavigator::popUntil(const QString &route)
{
    m_calls.append({Op::PopUntil, route, Value()});
    while (canPop() && m_stack.last().name != route)
        removeTop();
}

void RecordingNavigator::pushAndRemoveAll(const QString &route, const Value &arguments)
{
    m_calls.append({Op::PushAndRemoveAll, route, arguments});
    while (!m_stack.isEmpty())
        removeTop();
    m_stack.append({route, arguments});
    m_watchers.append(std::function<void()>());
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
