#pragma once

#include "platform/secure_store.h"

#include <QHash>

namespace tarvik {

// Credentials kept for the run only, where the system has no key ring to hold them. Never
// fails.
class MemorySecureStore final : public SecureCredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto it = m_values.constFind(key);
        co_return it == m_values.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        m_values.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        m_values.remove(key);
        co_return;
    }

private:
    QHash<QString, QString> m_values;
};

} // namespace tarvik
