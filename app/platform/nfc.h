#pragma once

#include <QCoro/QCoroTask>

namespace tarvik {

// The device's NFC reader: whether it can read tags now, and the end of a reading session.
class NfcReader
{
public:
    static constexpr const char *serviceKey = "tarvik.nfc/1";
    virtual ~NfcReader() = default;

    // False also when the reader is switched off in the system settings.
    virtual QCoro::Task<bool> isAvailable() = 0;
    // Throws PlatformError when the session cannot be stopped.
    virtual QCoro::Task<void> stopSession() = 0;
};

} // namespace tarvik
