#pragma once

#include "platform/connectivity.h"

#include <QNetworkInformation>
#include <QObject>

namespace tarvik::plugins {

// A desktop whose network layer cannot name the medium is taken to be wired, and one whose
// system offers no status at all is taken to be connected: reporting "none" there would keep
// the application offline on a working network.
ConnectivityResult connectivityFor(QNetworkInformation::Reachability reachability,
                                   QNetworkInformation::TransportMedium medium);

class ConnectivityPlugin final : public ConnectivityMonitor
{
public:
    ConnectivityPlugin();
    ~ConnectivityPlugin() override;

    QCoro::Task<ConnectivityResult> check() override;
    Subscription onChanged(std::function<void(const ConnectivityResult &)> listener) override;

private:
    // The system's status is read from the first use on, not at registration.
    void start();
    ConnectivityResult current() const;
    void update();

    bool m_started = false;
    QObject m_context;
    ConnectivityResult m_last;
    Listeners<const ConnectivityResult &> m_listeners;
};

} // namespace tarvik::plugins
