#pragma once

#include "platform/platform_error.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace tarvik::plugins {

// The outcome of one request to a Qt object that answers by one of several signals (a result
// or an error). The first answer counts; later ones are ignored. Await future(); an object
// that goes away without answering fails it with the code "cancelled".
template<class T>
class Completion
{
public:
    Completion() : m_state(std::make_shared<State>()) { m_state->promise.start(); }

    template<class U = T>
    requires(!std::is_void_v<U>) void succeed(U value) const
    {
        if (std::exchange(m_state->done, true))
            return;
        m_state->promise.addResult(std::move(value));
        m_state->promise.finish();
    }

    template<class U = T>
    requires std::is_void_v<U>
    void succeed() const
    {
        if (std::exchange(m_state->done, true))
            return;
        m_state->promise.finish();
    }

    template<class Error>
    void fail(Error error) const
    {
        if (std::exchange(m_state->done, true))
            return;
        m_state->promise.setException(std::make_exception_ptr(std::move(error)));
        m_state->promise.finish();
    }

    bool done() const { return m_state->done; }
    QFuture<T> future() const { return m_state->promise.future(); }

private:
    struct State
    {
        QPromise<T> promise;
        bool done = false;
        // An object destroyed before it answered must still wake the waiter.
        ~State()
        {
            if (done)
                return;
            promise.setException(std::make_exception_ptr(PlatformError(
                    QStringLiteral("cancelled"), QStringLiteral("the request got no answer"))));
            promise.finish();
        }
    };
    std::shared_ptr<State> m_state;
};

} // namespace tarvik::plugins
