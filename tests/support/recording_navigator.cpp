#include "support/recording_navigator.h"

namespace tarvik::testing {

RecordingNavigator::RecordingNavigator(const QString &initialRoute)
{
    if (!initialRoute.isEmpty())
        m_stack.append({initialRoute, Value()});
}

void RecordingNavigator::push(const QString &route, const Value &arguments)
{
    m_calls.append({Op::Push, route, arguments});
    m_stack.append({route, arguments});
}

void RecordingNavigator::replace(const QString &route, const Value &arguments)
{
    m_calls.append({Op::Replace, route, arguments});
    if (!m_stack.isEmpty())
        m_stack.removeLast();
    m_stack.append({route, arguments});
}

void RecordingNavigator::pop(const Value &result)
{
    m_calls.append({Op::Pop, QString(), result});
    if (canPop())
        m_stack.removeLast();
}

void RecordingNavigator::popUntil(const QString &route)
{
    m_calls.append({Op::PopUntil, route, Value()});
    while (canPop() && m_stack.last().name != route)
        m_stack.removeLast();
}

void RecordingNavigator::pushAndRemoveAll(const QString &route, const Value &arguments)
{
    m_calls.append({Op::PushAndRemoveAll, route, arguments});
    m_stack.clear();
    m_stack.append({route, arguments});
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
