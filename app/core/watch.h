#pragma once

// How a screen follows a state holder: it names the part of the state it shows and hears only
// when that part changes, with the value it had and the value it has now.
//
//     watch(login, this, [](const LoginState &s) { return s.isRemember; },
//           [this](bool, bool now) { checkTrustedDevice(now); });
//
// The selector takes the holder's state or the holder itself (for the shared selectors written
// over a holder). The watch ends with `context` or with the holder. A screen that rebuilds from
// several holders queues one rebuild per turn of the event loop with `oncePerTurn`.
//
// A view's own watches go through its `WatchScope`, so that they end with the view's destructor
// and not later, in ~QObject, after ~QWidget has deleted the children: an input delivers what it
// holds back from its destructor, and the holder's publication of it must not reach the view
// that is half gone.
//
//     m_watches.watch(login, [](const LoginState &s) { return s.isRemember; },
//                     [this](bool, bool now) { checkTrustedDevice(now); });

#include "core/state_holder.h"

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvik {

namespace detail {

template<class Holder, class Selector>
decltype(auto) selectFrom(const Holder &holder, const Selector &selector)
{
    if constexpr (std::is_invocable_v<const Selector &, const Holder &>)
        return selector(holder);
    else
        return selector(holder.state());
}

template<class Holder, class Selector>
using Selected = std::decay_t<decltype(selectFrom(std::declval<const Holder &>(),
                                                  std::declval<const Selector &>()))>;

} // namespace detail

// Calls `onChange(before, now)` each time the selected value differs from the one last seen
// (compared with ==); the first value seen is the one at the call, which is not reported.
template<class Holder, class Selector, class OnChange>
QMetaObject::Connection watch(const Holder &holder, const QObject *context, Selector selector,
                              OnChange onChange)
{
    static_assert(std::is_base_of_v<StateHolderBase, Holder>, "watch a state holder");
    using Value = detail::Selected<Holder, Selector>;
    Value first = detail::selectFrom(holder, selector);
    const Holder *watched = &holder;
    // The connection keeps the one copy of the lambda, and with it the value last seen.
    return QObject::connect(watched, &StateHolderBase::changed, context,
                            [watched, seen = std::move(first), selector = std::move(selector),
                             onChange = std::move(onChange)]() mutable {
                                Value now = detail::selectFrom(*watched, selector);
                                if (now == seen)
                                    return;
                                // Seen before the call: a change published from inside
                                // onChange is its own.
                                Value before = std::exchange(seen, now);
                                onChange(before, now);
                            });
}

// The watches and connections of one view, all ended by its destructor. Declare it as the view's
// LAST member: members go in reverse order, so it goes first, before any member its callbacks
// use, and every member goes before the base ~QWidget deletes the children.
class WatchScope
{
public:
    // `owner` is the context of every connection made here: the view that declares the scope.
    explicit WatchScope(const QObject *owner) : m_owner(owner) { }
    ~WatchScope() { release(); }
    WatchScope(const WatchScope &) = delete;
    WatchScope &operator=(const WatchScope &) = delete;

    // As `tarvik::watch`, with the owner as context.
    template<class Holder, class Selector, class OnChange>
    void watch(const Holder &holder, Selector selector, OnChange onChange)
    {
        keep(tarvik::watch(holder, m_owner, std::move(selector), std::move(onChange)));
    }

    // A connection that is not a watch (another signal of a holder or the engine), ended with the
    // watches.
    template<class Sender, class Signal, class Slot>
    void connect(const Sender *sender, Signal signal, Slot slot)
    {
        keep(QObject::connect(sender, signal, m_owner, std::move(slot)));
    }

    // Takes a connection made elsewhere.
    void keep(QMetaObject::Connection connection);

    // Ends every connection now: for a view that must go deaf before its destructor.
    void release();

    // The connections still connected.
    int size() const;

private:
    const QObject *m_owner;
    std::vector<QMetaObject::Connection> m_connections;
};

// A call that runs `run` once, from the event loop, however often it is made before that turn;
// nothing runs once `context` is gone. For a rebuild that deletes the widget being tapped.
std::function<void()> oncePerTurn(QObject *context, std::function<void()> run);

} // namespace tarvik
