#pragma once

// A Navigator that keeps a real route stack and records every call, for assertions on what
// logic opened or closed.

#include "core/navigator.h"

#include <QList>

namespace tarvik::testing {

class RecordingNavigator final : public Navigator
{
public:
    enum class Op { Push, Replace, Pop, PopUntil, PushAndRemoveAll, PushScreen };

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
    ~RecordingNavigator() override;

    void push(const QString &route, const Value &arguments = Value()) override;
    // Recorded as a push.
    void pushThen(const QString &route, const Value &arguments,
                  std::function<void(const Value &result)> onClosed) override;
    void replace(const QString &route, const Value &arguments = Value()) override;
    void pop(const Value &result = Value()) override;
    void popUntil(const QString &route) override;
    void pushAndRemoveAll(const QString &route, const Value &arguments = Value()) override;
    // Keeps the screen until it is closed.
    void pushScreen(const QString &name, QWidget *screen,
                    std::function<void(const Value &result)> onClosed = {}) override;

    QString currentRoute() const override;
    Value currentArguments() const override;
    bool canPop() const override;

    const QList<Call> &calls() const { return m_calls; }
    const QList<Route> &stack() const { return m_stack; }
    // Route names from bottom to top.
    QStringList routeNames() const;
    void clearCalls() { m_calls.clear(); }
    // The screen of the top route when it was pushed with pushScreen, else null.
    QWidget *topScreen() const;

private:
    struct Held
    {
        QWidget *screen = nullptr;
        std::function<void(const Value &)> onClosed = {};
        bool toldAtTeardown = false;
    };
    void removeTop(const Value &result = Value());
    void add(const Route &route, Held held);

    QList<Call> m_calls;
    QList<Route> m_stack;
    QList<Held> m_held; // beside m_stack
};

} // namespace tarvik::testing
