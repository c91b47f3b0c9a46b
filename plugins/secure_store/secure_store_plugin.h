#pragma once

#include "platform/memory_secure_store.h"
#include "platform/secure_store.h"

#include <memory>

namespace tarvik::plugins {

// Over the system keychain (Credential Manager, Secret Service, Keychain). Never falls back to
// a plain file: a keychain that fails is a failure. Where the system has no key ring at all
// (Linux without a session bus: headless CI), the values are kept in memory for the run.
class SecureStorePlugin final : public SecureCredentialStore
{
public:
    explicit SecureStorePlugin(QString service, bool hasKeyRing = systemHasKeyRing());

    // False where the Secret Service cannot be reached: no session bus.
    static bool systemHasKeyRing();
    bool keepsInMemory() const { return m_memory != nullptr; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_service;
    std::unique_ptr<MemorySecureStore> m_memory;
};

} // namespace tarvik::plugins
