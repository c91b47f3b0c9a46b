#pragma once

// A Navigator that keeps a real route stack and records every call, for assertions on what
// logic opened or closed.

#include "core/navigator.h"

#include <QList>

namespace tarvik::testing {

class RecordingNavigator final : public Navigator
{
public:
    enum class Op { Push, Replace, Pop, PopUntil, PushAndRemoveAll };

    struct Call
    {
        Op op;
        QString route; // empty for Pop
        Value value; // arguments, or the result for Pop
        friend bool operator==(const Call &, const Call &) = default;
    };

    struct Route
    {
        QString name;
        Value arguments;
        friend bool operator==(const Route &, const Route &) = default;
    };

    // Starts with one route, or with an empty stack when `initialRoute` is empty.
    explicit RecordingNavigator(const QString &initialRoute = QString());

    void push(const QString &route, const Value &arguments = Value()) override;
    // Recorded as a push.
    void pushThen(const QString &route, const Value &arguments,
                  std::function<void()> onClosed) override;
    void replace(const QString &route, const Value &arguments = Value()) override;
    void pop(const Value &result = Value()) override;
    void popUntil(const QString &route) override;
    void pushAndRemoveAll(const QString &route, const Value &arguments = Value()) override;

    QString currentRoute() const override;
    Value currentArguments() const override;
    bool canPop() const override;

    const QList<Call> &calls() const { return m_calls; }
    const QList<Route> &stack() const { return m_stack; }
    // Route names from bottom to top.
    QStringList routeNames() const;
    void clearCalls() { m_calls.clear(); }

private:
    QList<Call> m_calls;
    // Closes the top route, running its watcher from the event loop.
    void removeTop();

    QList<Route> m_stack;
    // Beside m_stack: the watcher of each route, empty for none.
    QList<std::function<void()>> m_watchers;
};

} // namespace tarvik::testing
