#pragma once

// The one way into the platform's secure store, where the sign-in records live. Writes run one
// at a time in call order, and a failed write is reported on the console instead of reaching a
// caller that could not act on it.

#include "core/async.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tarvik {

class SecureCredentialStore;

class Storage
{
public:
    // `store` must outlive the storage and every call still running on it.
    explicit Storage(SecureCredentialStore &store);
    Storage(const Storage &) = delete;
    Storage &operator=(const Storage &) = delete;

    // The process's instance, created at first use over the store given to setPlatformStore;
    // without one it keeps the values in memory for the run, and says so once.
    static Storage &shared();
    // Before the first shared(); a later call is refused (std::logic_error), since the instance
    // is never replaced.
    static void setPlatformStore(SecureCredentialStore *store);

    // Starts after every earlier write has ended. Never throws: a failure is printed as
    // "Error writing to secure storage: <error>".
    QCoro::Task<void> write(QString key, QString value);
    // Nothing when the key is absent or the store fails. Does not wait for queued writes.
    QCoro::Task<std::optional<QString>> read(QString key);
    // Does not wait for queued writes; failures reach the caller.
    QCoro::Task<bool> containsKey(QString key);
    QCoro::Task<void> remove(QString key);

private:
    SecureCredentialStore &m_store;
    AsyncLock m_writeLock;
};

} // namespace tarvik
