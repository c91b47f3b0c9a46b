#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>

namespace tarvik {

enum class LocationPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

struct GeoPosition
{
    double latitude = 0;
    double longitude = 0;
    double accuracy = 0; // metres; 0 when unknown
    QDateTime timestamp;
    bool operator==(const GeoPosition &) const = default;
};

// The device's position.
class Geolocation
{
public:
    static constexpr const char *serviceKey = "tarvik.geolocation/1";
    virtual ~Geolocation() = default;

    // Whether the system has a location service switched on.
    virtual QCoro::Task<bool> isServiceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // Throws PlatformError when no position can be had.
    virtual QCoro::Task<GeoPosition> currentPosition() = 0;
};

} // namespace tarvik
