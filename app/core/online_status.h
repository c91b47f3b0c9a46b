#pragma once

// The online status a view shows: true unless the connectivity's latest change, or before any
// change its result read once at the start, contains none. No result yet counts as online.

#include "platform/connectivity.h"
#include "platform/subscription.h"

#include <QObject>

namespace tarvik {

class OnlineStatus final : public QObject
{
    Q_OBJECT
public:
    // Reads the monitor's result once and follows its changes; without a monitor it stays
    // online. The monitor must outlive this object.
    explicit OnlineStatus(ConnectivityMonitor *monitor, QObject *parent = nullptr);

    bool isOnline() const;

Q_SIGNALS:
    void changed(bool online);

private:
    QCoro::Task<void> readOnce();
    void hold(const ConnectivityResult &result);

    ConnectivityMonitor *m_monitor;
    ConnectivityResult m_result;
    bool m_streamed = false;
    Subscription m_changes;
};

// The hook of a view: an OnlineStatus owned by `view`, to read and to connect to.
OnlineStatus *useOnlineStatus(QObject &view, ConnectivityMonitor *monitor);

} // namespace tarvik
