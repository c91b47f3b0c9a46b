#pragma once

#include "platform/subscription.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace tarvik {

enum class ConnectionKind { none, wifi, mobile, ethernet, bluetooth, vpn, other };

// The connections the device has now; [none] when it has none.
using ConnectivityResult = QList<ConnectionKind>;

// The network connectivity status and the stream of its changes.
class ConnectivityMonitor
{
public:
    static constexpr const char *serviceKey = "tarvik.connectivity/1";
    virtual ~ConnectivityMonitor() = default;

    // Throws PlatformError when the status cannot be read.
    virtual QCoro::Task<ConnectivityResult> check() = 0;
    // Called on every change; a result equal to the previous one is not reported again.
    virtual Subscription onChanged(std::function<void(const ConnectivityResult &)> listener) = 0;
};

} // namespace tarvik
