#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tarvik {

// The platform's secure credential store: texts under keys, kept encrypted by the system.
class SecureCredentialStore
{
public:
    static constexpr const char *serviceKey = "tarvik.secure_store/1";
    virtual ~SecureCredentialStore() = default;

    // Nothing when the key is absent. Each operation throws PlatformError when the store fails.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing an absent key succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace tarvik
