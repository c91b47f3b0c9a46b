/*
 * Runs the handlers registered per event type and keeps count of them. dispatch() looks up the
 * handler by the event's type, raises the pending count and starts a detached coroutine. That
 * coroutine takes the type's lock if it has one, awaits the handler, logs what it throws and
 * lowers the count. When the count reaches zero, a queued call resumes the coroutines waiting in
 * idle().
 */
#include "core/state_holder.h"

#include "core/log.h"

#include <QDebug>
#include <QMetaObject>

#if __has_include(<cxxabi.h>)
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace tarvik {

namespace {

QByteArray readableTypeName(const std::type_info &type)
{
#if __has_include(<cxxabi.h>)
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        // The demangled text is allocated with malloc, so it is copied into the QByteArray and
        // then freed here.
        QByteArray name(demangled);
        std::free(demangled);
        return name;
    }
    std::free(demangled);
#endif
    return QByteArray(type.name());
}

} // namespace

StateHolderBase::StateHolderBase(QObject *parent) : QObject(parent) { }

StateHolderBase::~StateHolderBase()
{
    if (m_pending > 0)
        qCWarning(lcCore).noquote() << metaObject()->className() << "destroyed with" << m_pending
                                    << "handlers still running";
    if (!m_idleWaiters.empty())
        qCWarning(lcCore).noquote() << metaObject()->className() << "destroyed while awaited idle";
}

QCoro::Task<void> StateHolderBase::idle()
{
    // Checked again after each wake: of two waiters resumed together, the first may add an event,
    // and the second must then wait for its handler too.
    while (m_pending > 0) {
        // Named, not a braced temporary: GCC 12 destroys such a temporary twice inside co_await.
        IdleAwaiter awaiter{this};
        co_await awaiter;
    }
}

void StateHolderBase::registerHandler(const std::type_info &type, ErasedHandler handler,
                                      Processing processing)
{
    Entry entry;
    entry.handler = std::move(handler);
    entry.name = readableTypeName(type);
    if (processing == Processing::Sequential)
        entry.lock = std::make_unique<AsyncLock>();
    // A second registration for the same type replaces the first.
    m_handlers[std::type_index(type)] = std::move(entry);
}

void StateHolderBase::dispatch(const std::type_info &type, std::shared_ptr<const void> event)
{
    auto it = m_handlers.find(std::type_index(type));
    if (it == m_handlers.end()) {
        qCWarning(lcCore).noquote()
                << metaObject()->className() << "has no handler for" << readableTypeName(type);
        return;
    }
    // Counted before the start, because a handler that never suspends finishes, and lowers the
    // count, before runHandler returns.
    ++m_pending;
    // Dropped at once: the handler runs on, and runHandler catches everything it throws.
    QCoro::Task<void> run = runHandler(it->second.handler, it->second.lock.get(), it->second.name,
                                       std::move(event));
}

QCoro::Task<void> StateHolderBase::runHandler(ErasedHandler handler, AsyncLock *lock,
                                              QByteArray name, std::shared_ptr<const void> event)
{
    AsyncLock::Guard turn;
    if (lock)
        turn = co_await lock->lock();
    // The event is owned by this coroutine's frame, so the handler's reference stays valid across
    // its suspensions.
    try {
        co_await handler(event.get());
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote()
                << metaObject()->className() << "failed handling" << name << ":" << e.what();
    } catch (...) {
        qCWarning(lcCore).noquote() << metaObject()->className() << "failed handling" << name;
    }
    // Runs still queued for the lock were counted in dispatch(), so the count cannot reach zero
    // before the last of them ends.
    turn.unlock();
    handlerFinished();
}

void StateHolderBase::setPublicationLog(const QLoggingCategory &category, QByteArray name)
{
    m_logCategory = &category;
    m_logName = std::move(name);
}

void StateHolderBase::countPublication()
{
    ++m_publications;
    const QLoggingCategory &category = m_logCategory ? *m_logCategory : lcCoreHolders();
    if (!category.isDebugEnabled())
        return;
    if (m_logName.isEmpty()) {
        // The dynamic type is known only once the holder is built: named at its first line.
        m_logName = readableTypeName(typeid(*this));
        if (m_logName.startsWith("tarvik::"))
            m_logName.remove(0, 8);
    }
    qCDebug(category).noquote().nospace() << m_logName << " published #" << m_publications;
}

void StateHolderBase::handlerFinished()
{
    --m_pending;
    if (m_pending > 0 || m_idlePosted)
        return;
    // Posted, so that whoever awaits idle() resumes after this handler's frame is gone.
    m_idlePosted = true;
    QMetaObject::invokeMethod(this, &StateHolderBase::wakeIdleWaiters, Qt::QueuedConnection);
}

void StateHolderBase::wakeIdleWaiters()
{
    // Cleared before the check: if a new handler began since the call was posted, the waiters stay
    // listed and that handler's end posts another call.
    m_idlePosted = false;
    if (m_pending > 0)
        return;
    // A waiter may destroy this holder: take the list first and touch no member afterwards.
    std::vector<std::coroutine_handle<>> waiters;
    waiters.swap(m_idleWaiters);
    for (std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

} // namespace tarvik
