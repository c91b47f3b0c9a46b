#pragma once

// Locations (plans and maps) and the equipment pins of a plan.

#include "models/location/location.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class ApiClient;

class LocationRepository
{
public:
    explicit LocationRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<Location>> getLocations();
    QCoro::Task<QList<Location>> getLocationsByEquipment(qint64 equipmentId);
    // Without the plan's layer image.
    QCoro::Task<LocationPin> getLocationPins(qint64 locationId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
