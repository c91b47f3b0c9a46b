/*
 * Reports the kind of network connection and tells listeners when it changes. The first check() or
 * onChanged() runs start(), which loads a backend if there is none and ties its signals to
 * update(); both paths read the state through current(). update() passes a state on only if it
 * differs from m_last.
 */
#include "connectivity/connectivity_plugin.h"

namespace tarvik::plugins {

using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

ConnectivityResult connectivityFor(Reachability reachability, Medium medium)
{
    // Only Disconnected counts as offline; a merely local network still reports its medium.
    if (reachability == Reachability::Disconnected)
        return {ConnectionKind::none};
    switch (medium) {
    case Medium::WiFi:
        return {ConnectionKind::wifi};
    case Medium::Cellular:
        return {ConnectionKind::mobile};
    case Medium::Bluetooth:
        return {ConnectionKind::bluetooth};
    case Medium::Ethernet:
    case Medium::Unknown:
        break;
    }
    return {ConnectionKind::ethernet};
}

ConnectivityPlugin::ConnectivityPlugin() = default;
ConnectivityPlugin::~ConnectivityPlugin() = default;

void ConnectivityPlugin::start()
{
    if (std::exchange(m_started, true))
        return;
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (auto *info = QNetworkInformation::instance()) {
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, &m_context,
                         [this] { update(); });
        QObject::connect(info, &QNetworkInformation::transportMediumChanged, &m_context,
                         [this] { update(); });
    }
    // The state at the start is the base for comparison, so listeners hear of changes from here on
    // and not of this state itself.
    m_last = current();
}

ConnectivityResult ConnectivityPlugin::current() const
{
    const auto *info = QNetworkInformation::instance();
    if (!info)
        return connectivityFor(Reachability::Unknown, Medium::Unknown);
    return connectivityFor(info->reachability(), info->transportMedium());
}

void ConnectivityPlugin::update()
{
    const ConnectivityResult now = current();
    // One switch of network can raise both signals; the second finds nothing new and stays silent.
    if (now == m_last)
        return;
    m_last = now;
    m_listeners.notify(now);
}

QCoro::Task<ConnectivityResult> ConnectivityPlugin::check()
{
    start();
    co_return current();
}

Subscription ConnectivityPlugin::onChanged(std::function<void(const ConnectivityResult &)> listener)
{
    start();
    return m_listeners.add(std::move(listener));
}

} // namespace tarvik::plugins
