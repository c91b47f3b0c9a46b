#pragma once

// The base of every feature state holder. A holder keeps one immutable state, publishes a new
// one only when it differs, and receives typed events whose handlers are coroutines:
//
//     class ServiceBloc : public StateHolder<ServiceState> {
//     public:
//         ServiceBloc() { on<ServiceGetEvent>(&ServiceBloc::onGet); }
//     private:
//         QCoro::Task<void> onGet(const ServiceGetEvent &event);
//     };
//
// add() starts the handler at once and does not wait for it: handlers of several events run
// interleaved unless their event type was registered as Sequential. An exception escaping a
// handler is logged and the holder goes on. A holder must outlive its running handlers (state
// holders live as long as the program; tests await idle()).
//
// Each publication writes a debug line, "<name> published #<n>", to the holder's category
// (core/log.h; "tarvik.core.holders" unless the holder names its feature's with setPublicationLog).
// The line never holds the state: states carry tokens and codes.

#include "core/async.h"

#include <QByteArray>
#include <QObject>

class QLoggingCategory;

#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace tarvik {

enum class Processing {
    // Every event starts its handler at once.
    Concurrent,
    // Events of the type wait for the previous one's handler, in arrival order.
    Sequential,
};

class StateHolderBase : public QObject
{
    Q_OBJECT

public:
    explicit StateHolderBase(QObject *parent = nullptr);
    ~StateHolderBase() override;

    // Handlers started and not finished, queued sequential ones included.
    int pendingHandlers() const { return m_pending; }
    // States published so far.
    quint64 publications() const { return m_publications; }
    // Completes once no handler is running, also those started by handlers meanwhile. It
    // resumes from the event loop, after the last handler's frame is gone.
    QCoro::Task<void> idle();

Q_SIGNALS:
    // A new state was published.
    void changed();

protected:
    using ErasedHandler = std::function<QCoro::Task<void>(const void *event)>;

    void registerHandler(const std::type_info &type, ErasedHandler handler, Processing processing);
    void dispatch(const std::type_info &type, std::shared_ptr<const void> event);

    // The feature's category for the publication lines, and the holder's name in them (empty:
    // the class's name). The category must live as long as the holder (a TARVIK_DEFINE_LOG one).
    void setPublicationLog(const QLoggingCategory &category, QByteArray name = {});
    // Counts a publication and logs it; emitState calls it before telling the watchers.
    void countPublication();

private:
    struct Entry
    {
        ErasedHandler handler;
        QByteArray name;
        std::unique_ptr<AsyncLock> lock;
    };

    struct IdleAwaiter
    {
        StateHolderBase *holder;
        bool await_ready() const noexcept { return holder->m_pending == 0; }
        void await_suspend(std::coroutine_handle<> waiter)
        {
            holder->m_idleWaiters.push_back(waiter);
        }
        void await_resume() const noexcept { }
    };

    QCoro::Task<void> runHandler(ErasedHandler handler, AsyncLock *lock, QByteArray name,
                                 std::shared_ptr<const void> event);
    void handlerFinished();
    void wakeIdleWaiters();

    std::unordered_map<std::type_index, Entry> m_handlers;
    const QLoggingCategory *m_logCategory = nullptr;
    QByteArray m_logName;
    quint64 m_publications = 0;
    int m_pending = 0;
    bool m_idlePosted = false;
    std::vector<std::coroutine_handle<>> m_idleWaiters;
};

template<class State>
class StateHolder : public StateHolderBase
{
public:
    using StateType = State;

    explicit StateHolder(State initial = State{}, QObject *parent = nullptr)
        : StateHolderBase(parent), m_state(std::move(initial))
    { }

    const State &state() const { return m_state; }

    // Publishes s unless it equals the current state.
    void emitState(State s)
    {
        if (s == m_state)
            return;
        m_state = std::move(s);
        countPublication();
        Q_EMIT changed();
    }

    // Starts the handler registered for the event's type.
    template<class Event>
    void add(Event event)
    {
        dispatch(typeid(Event), std::make_shared<const Event>(std::move(event)));
    }

protected:
    template<class Event, class Self>
    void on(QCoro::Task<void> (Self::*handler)(const Event &),
            Processing processing = Processing::Concurrent)
    {
        static_assert(std::is_base_of_v<StateHolder, Self>, "the handler must be a holder member");
        Self *self = static_cast<Self *>(this);
        registerHandler(
                typeid(Event),
                [self, handler](const void *event) {
                    return (self->*handler)(*static_cast<const Event *>(event));
                },
                processing);
    }

    // A free handler. A coroutine lambda's captures stay alive while it runs: each run keeps its
    // own copy of the callable.
    template<class Event>
    void on(std::function<QCoro::Task<void>(const Event &)> handler,
            Processing processing = Processing::Concurrent)
    {
        registerHandler(
                typeid(Event),
                [handler = std::move(handler)](const void *event) {
                    return handler(*static_cast<const Event *>(event));
                },
                processing);
    }

private:
    State m_state;
};

} // namespace tarvik
