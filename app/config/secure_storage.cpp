/*
 * Wraps a credential store in asynchronous calls and builds the process's instance over the
 * platform's store or one in memory. That choice is made once, at the first shared(). Only writes
 * take the lock; write and read log a failure, while containsKey and remove let it through.
 */
#include "config/secure_storage.h"

#include "core/exception_text.h"
#include "core/log.h"
#include "platform/memory_secure_store.h"
#include "platform/secure_store.h"

#include <exception>
#include <stdexcept>

namespace tarvik {

namespace {

struct SharedState
{
    SecureCredentialStore *platformStore = nullptr;
    bool created = false;
};

SharedState &sharedState()
{
    static SharedState state;
    return state;
}

} // namespace

Storage::Storage(SecureCredentialStore &store) : m_store(store) { }

Storage &Storage::shared()
{
    // Declared before `storage`, so it is destroyed after the instance that may refer to it.
    static MemorySecureStore memory;
    static Storage storage([]() -> SecureCredentialStore & {
        SharedState &state = sharedState();
        // Marked before the pointer is read: from here on setPlatformStore throws instead of being
        // silently ignored.
        state.created = true;
        if (state.platformStore)
            return *state.platformStore;
        qCWarning(lcStore) << "No secure store on this system: sign-in records are kept in memory"
                           << "until the program ends";
        return memory;
    }());
    return storage;
}

void Storage::setPlatformStore(SecureCredentialStore *store)
{
    SharedState &state = sharedState();
    if (state.created)
        throw std::logic_error("the secure storage is already in use");
    state.platformStore = store;
}

QCoro::Task<void> Storage::write(QString key, QString value)
{
    std::exception_ptr failure;
    try {
        // The guard lives only inside the try block, so a failed write also hands the lock to the
        // next one.
        AsyncLock::Guard guard = co_await m_writeLock.lock();
        co_await m_store.write(std::move(key), std::move(value));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qCWarning(lcStore).noquote()
                << QStringLiteral("Error writing to secure storage: ") + exceptionText(failure);
}

QCoro::Task<std::optional<QString>> Storage::read(QString key)
{
    try {
        co_return co_await m_store.read(std::move(key));
    } catch (...) {
        qCWarning(lcStore).noquote()
                << "Secure storage read failed:" << exceptionText(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<bool> Storage::containsKey(QString key)
{
    // Asks the store directly, as read() would turn a failure into "absent".
    const std::optional<QString> value = co_await m_store.read(std::move(key));
    co_return value.has_value();
}

QCoro::Task<void> Storage::remove(QString key)
{
    co_await m_store.remove(std::move(key));
}

} // namespace tarvik
