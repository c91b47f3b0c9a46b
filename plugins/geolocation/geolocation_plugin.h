#pragma once

#include "platform/geolocation.h"

#include <QObject>

#include <memory>

class QGeoPositionInfoSource;

namespace tarvik::plugins {

// Over Qt Positioning's default source. The desktop systems Qt supports here ask no
// permission of their own, so a present source counts as allowed while in use.
class GeolocationPlugin final : public Geolocation
{
public:
    GeolocationPlugin();
    ~GeolocationPlugin() override;

    QCoro::Task<bool> isServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<GeoPosition> currentPosition() override;

private:
    // Made at the first request, not at registration.
    QGeoPositionInfoSource *source();

    bool m_triedSource = false;
    std::unique_ptr<QGeoPositionInfoSource> m_source;
};

} // namespace tarvik::plugins
