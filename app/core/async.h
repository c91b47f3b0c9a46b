#pragma once

// Helpers around QCoro tasks. All application code runs on the one event loop; these cover what
// QCoro 0.8 leaves awkward: dropping a task without losing its exception, waiting for a task from
// plain code (QCoro::waitFor never returns when the task throws), waiting for a signal (a
// `co_await qCoro(obj, &Obj::signal)` reads freed memory when the signal fires twice before the
// waiter resumes), and a first-come async lock.

#include <QCoroTask>

#include <QByteArray>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tarvik {

// Starts nothing by itself: a QCoro task is already running once created. This keeps it going
// after the caller drops it, and logs (naming `what`) an exception that escapes it.
void startDetached(QCoro::Task<void> task, const char *what);

// For a task that is complete by contract when it is handed over (the store's writes change the
// file before they return): rethrows its failure at the caller at once. A task still running
// throws std::logic_error, and is left to finish unwatched.
void finishNow(QCoro::Task<void> task);

// Thrown by runSync when the task is still pending after the timeout.
class RunSyncTimeout : public std::runtime_error
{
public:
    explicit RunSyncTimeout(int timeoutMs);
};

namespace detail {

template<class T>
struct SyncState
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template<>
struct SyncState<void>
{
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

// The state is shared so that a task outliving a timed-out runSync writes into live memory.
template<class T>
QCoro::Task<void> watchTask(QCoro::Task<T> task, std::shared_ptr<SyncState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            state->value.emplace(co_await task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace detail

// Runs the event loop until the task completes, then returns its value or rethrows its exception.
// For tests and start-up code only: application code awaits with co_await.
template<class T>
T runSync(QCoro::Task<T> task, int timeoutMs = 30000)
{
    auto state = std::make_shared<detail::SyncState<T>>();
    QCoro::Task<void> watcher = detail::watchTask<T>(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        state->loop = &loop;
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done)
        throw RunSyncTimeout(timeoutMs);
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// Completes after `ms` milliseconds of event-loop time.
QCoro::Task<void> delay(int ms);

namespace detail {

// Shared by the connections and the waiting coroutine, so that late or repeated emissions find
// live memory and are ignored.
struct SignalWait
{
    std::coroutine_handle<> waiter;
    bool finished = false;
    bool fired = false;
    QMetaObject::Connection signal;
    QMetaObject::Connection destroyed;
    QTimer *timer = nullptr;

    void finish(bool byEmission);

    struct Awaiter
    {
        std::shared_ptr<SignalWait> wait;
        bool await_ready() const noexcept { return wait->finished; }
        void await_suspend(std::coroutine_handle<> h) noexcept { wait->waiter = h; }
        bool await_resume() const noexcept { return wait->fired; }
    };
};

void startSignalTimeout(const std::shared_ptr<SignalWait> &wait, int timeoutMs);

} // namespace detail

// Completes at the signal's next emission (true), or when the sender is destroyed or
// `timeoutMs` (when not negative) passes first (false). The waiter resumes from the event loop.
template<class Sender, class Signal>
QCoro::Task<bool> nextSignal(Sender *sender, Signal signal, int timeoutMs = -1)
{
    if (!sender)
        co_return false;
    auto wait = std::make_shared<detail::SignalWait>();
    wait->signal = QObject::connect(sender, signal, [wait](auto &&...) { wait->finish(true); });
    wait->destroyed
            = QObject::connect(sender, &QObject::destroyed, [wait] { wait->finish(false); });
    if (timeoutMs >= 0)
        detail::startSignalTimeout(wait, timeoutMs);
    // Named, not a braced temporary: GCC 12 destroys such a temporary twice inside co_await.
    detail::SignalWait::Awaiter awaiter{wait};
    const bool fired = co_await awaiter;
    co_return fired;
}

// An async mutex admitting waiters strictly in arrival order: `auto guard = co_await lock.lock();`
// The lock passes straight from the releasing holder to the first waiter, so a late comer never
// overtakes. The waiter resumes from the event loop, not inside the releaser's call.
// The lock must outlive its holders and waiters.
class AsyncLock
{
public:
    class Guard
    {
    public:
        Guard() = default;
        explicit Guard(AsyncLock *lock) : m_lock(lock) { }
        Guard(Guard &&other) noexcept : m_lock(std::exchange(other.m_lock, nullptr)) { }
        Guard &operator=(Guard &&other) noexcept
        {
            if (this != &other) {
                unlock();
                m_lock = std::exchange(other.m_lock, nullptr);
            }
            return *this;
        }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { unlock(); }

        bool ownsLock() const { return m_lock != nullptr; }
        // Releases early; the destructor then does nothing.
        void unlock()
        {
            if (auto *lock = std::exchange(m_lock, nullptr))
                lock->release();
        }

    private:
        AsyncLock *m_lock = nullptr;
    };

    class Awaiter
    {
    public:
        explicit Awaiter(AsyncLock *lock) : m_lock(lock) { }
        bool await_ready() noexcept { return m_lock->tryAcquire(); }
        void await_suspend(std::coroutine_handle<> waiter) { m_lock->m_waiters.push_back(waiter); }
        Guard await_resume() noexcept { return Guard(m_lock); }

    private:
        AsyncLock *m_lock;
    };

    AsyncLock() = default;
    AsyncLock(const AsyncLock &) = delete;
    AsyncLock &operator=(const AsyncLock &) = delete;
    ~AsyncLock();

    [[nodiscard]] Awaiter lock() { return Awaiter(this); }
    bool isLocked() const { return m_locked; }
    qsizetype waiting() const { return qsizetype(m_waiters.size()); }

private:
    bool tryAcquire();
    void release();

    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

} // namespace tarvik
