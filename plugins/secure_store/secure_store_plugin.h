#pragma once

#include "platform/secure_store.h"

namespace tarvik::plugins {

// Over the system keychain (Credential Manager, Secret Service, Keychain). Never falls back to
// a plain file: a store that is not there is a failure.
class SecureStorePlugin final : public SecureCredentialStore
{
public:
    explicit SecureStorePlugin(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_service;
};

} // namespace tarvik::plugins
