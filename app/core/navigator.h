#pragma once

// The screen stack, by route name. Logic that opens or closes screens talks to this interface;
// the window implements it over its stacked widget, tests record the calls.

#include "core/value.h"

#include <QString>

#include <functional>

class QWidget;

namespace tarvik {

class Navigator
{
public:
    virtual ~Navigator() = default;

    // Opens the route on top. `arguments` is the route's argument map (null for none).
    virtual void push(const QString &route, const Value &arguments = Value()) = 0;
    // Opens the route on top; `onClosed` runs once that screen has left the stack, however it
    // left (popped, replaced, cleared), from the event loop, with the result of the pop that
    // closed it (null when it went another way); not when the navigator itself goes.
    virtual void pushThen(const QString &route, const Value &arguments,
                          std::function<void(const Value &result)> onClosed)
            = 0;
    // Swaps the top route for the given one.
    virtual void replace(const QString &route, const Value &arguments = Value()) = 0;
    // Closes the top route, handing `result` to whoever opened it. Does nothing when only one
    // route is left.
    virtual void pop(const Value &result = Value()) = 0;
    // Closes routes until the given one is on top; stops at the last route.
    virtual void popUntil(const QString &route) = 0;
    // Clears the whole stack and opens the route alone.
    virtual void pushAndRemoveAll(const QString &route, const Value &arguments = Value()) = 0;
    // Opens on top, under `name`, a screen the caller made rather than one of the route table,
    // and takes it. `onClosed` runs as for pushThen, and also, with a null result, when the
    // navigator goes while the screen is open: an opener awaiting it must not wait for ever.
    virtual void pushScreen(const QString &name, QWidget *screen,
                            std::function<void(const Value &result)> onClosed = {})
            = 0;

    // The top route's name, empty when the stack is empty.
    virtual QString currentRoute() const = 0;
    virtual Value currentArguments() const = 0;
    virtual bool canPop() const = 0;
};

namespace detail {
inline Navigator *&rootNavigatorSlot()
{
    static Navigator *root = nullptr;
    return root;
}
} // namespace detail

// The root navigator of the window, for code outside the screens that must change the screen
// (the request hooks, listeners). Null before the window installs it; the window clears it
// before it goes away.
inline void setRootNavigator(Navigator *navigator)
{
    detail::rootNavigatorSlot() = navigator;
}
inline Navigator *rootNavigator()
{
    return detail::rootNavigatorSlot();
}

} // namespace tarvik
