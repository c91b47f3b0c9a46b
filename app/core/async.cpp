#include "core/async.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QTimer>

#include <QCoroTimer>

#include <string>

namespace tarvik {

namespace {

QCoro::Task<void> guardTask(QCoro::Task<void> task, QByteArray what)
{
    try {
        co_await task;
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << "Unhandled exception in" << what << ":" << e.what();
    } catch (...) {
        qCWarning(lcCore).noquote() << "Unhandled exception in" << what;
    }
}

} // namespace

void startDetached(QCoro::Task<void> task, const char *what)
{
    // The guard is dropped at once; QCoro frees its frame when it finishes.
    guardTask(std::move(task), QByteArray(what ? what : "detached task"));
}

void finishNow(QCoro::Task<void> task)
{
    const auto state = std::make_shared<detail::SyncState<void>>();
    QCoro::Task<void> watch = detail::watchTask(std::move(task), state);
    if (!state->done)
        throw std::logic_error("a write that should be complete is still running");
    if (state->error)
        std::rethrow_exception(state->error);
}

RunSyncTimeout::RunSyncTimeout(int timeoutMs)
    : std::runtime_error("task still pending after " + std::to_string(timeoutMs) + " ms")
{ }

QCoro::Task<void> delay(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms < 0 ? 0 : ms);
    co_await timer;
}

namespace {

// Resumes from the event loop, never inside the emitter's or releaser's call.
void resumeLater(std::coroutine_handle<> h)
{
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
                app, [h] { h.resume(); }, Qt::QueuedConnection);
    else
        h.resume();
}

} // namespace

void detail::SignalWait::finish(bool byEmission)
{
    if (finished)
        return;
    finished = true;
    fired = byEmission;
    // Dropping the connections releases the lambdas that keep this state alive.
    QObject::disconnect(signal);
    QObject::disconnect(destroyed);
    if (timer) {
        timer->stop();
        timer->deleteLater();
        timer = nullptr;
    }
    if (waiter)
        resumeLater(std::exchange(waiter, {}));
}

void detail::startSignalTimeout(const std::shared_ptr<SignalWait> &wait, int timeoutMs)
{
    wait->timer = new QTimer;
    wait->timer->setSingleShot(true);
    // A weak reference: the timer must not keep alive the state that owns it.
    std::weak_ptr<SignalWait> weak = wait;
    QObject::connect(wait->timer, &QTimer::timeout, [weak] {
        if (auto w = weak.lock())
            w->finish(false);
    });
    wait->timer->start(timeoutMs);
}

AsyncLock::~AsyncLock()
{
    if (!m_waiters.empty())
        qCWarning(lcCore) << "AsyncLock destroyed with" << m_waiters.size() << "waiters";
}

bool AsyncLock::tryAcquire()
{
    if (m_locked)
        return false;
    m_locked = true;
    return true;
}

void AsyncLock::release()
{
    if (m_waiters.empty()) {
        m_locked = false;
        return;
    }
    // Ownership goes to the first waiter now, so nobody can take the lock in between; resuming
    // it later keeps the releaser's stack shallow and free of re-entry.
    std::coroutine_handle<> next = m_waiters.front();
    m_waiters.pop_front();
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
                app, [next] { next.resume(); }, Qt::QueuedConnection);
    else
        next.resume();
}

} // namespace tarvik
