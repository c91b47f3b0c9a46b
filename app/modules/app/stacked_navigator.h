#pragma once

#include "core/navigator.h"
#include "modules/app/routes.h"

#include <QList>
#include <QStackedWidget>

namespace tarvik {

// The window's screen stack: one screen per route, built from the route table when opened and
// deleted once closed; only the top one shows. A name the table does not know still opens (its
// fallback screen) and keeps its name on the stack.
class StackedNavigator final : public QStackedWidget, public Navigator
{
    Q_OBJECT
public:
    explicit StackedNavigator(RouteTable routes, QWidget *parent = nullptr);
    ~StackedNavigator() override;
    // For a table whose screens are handed this navigator: made after it.
    void setRoutes(RouteTable routes) { m_routes = std::move(routes); }

    void push(const QString &route, const Value &arguments = Value()) override;
    void pushThen(const QString &route, const Value &arguments,
                  std::function<void(const Value &result)> onClosed) override;
    void replace(const QString &route, const Value &arguments = Value()) override;
    // The result goes to the opener of a screen pushed with pushThen or pushScreen.
    void pop(const Value &result = Value()) override;
    void popUntil(const QString &route) override;
    void pushAndRemoveAll(const QString &route, const Value &arguments = Value()) override;
    void pushScreen(const QString &name, QWidget *screen,
                    std::function<void(const Value &result)> onClosed = {}) override;

    QString currentRoute() const override;
    Value currentArguments() const override;
    bool canPop() const override;

    // Bottom to top.
    QStringList routeNames() const;
    QWidget *currentScreen() const;

Q_SIGNALS:
    // After every change of the top route.
    void routeChanged(const QString &route);

private:
    struct Entry
    {
        QString name;
        Value arguments;
        QWidget *screen;
        std::function<void(const Value &)> onClosed = {};
        // Told with a null result when the navigator itself goes, with the screen still open.
        bool toldAtTeardown = false;
    };
    struct Closed
    {
        std::function<void(const Value &)> onClosed;
        Value result;
        bool toldAtTeardown;
    };

    void open(const QString &route, const Value &arguments,
              std::function<void(const Value &)> onClosed = {});
    void closeTop(const Value &result = Value());
    void tellClosed();
    void showTop();

    RouteTable m_routes;
    QList<Entry> m_stack;
    // Closed screens whose openers are still to be told, from the event loop.
    QList<Closed> m_closed;
};

} // namespace tarvik
