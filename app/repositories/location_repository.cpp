/*
 * Reads locations, either all of them or those of one piece of equipment, and the pins of one
 * plan. The lists are parsed row by row, the pins as one object.
 */
#include "repositories/location_repository.h"

#include "repositories/answer_picks.h"

namespace tarvik {

QCoro::Task<QList<Location>> LocationRepository::getLocations()
{
    const Value body = co_await call::get(m_api, QStringLiteral("/api/v3/location/get"));
    co_return answer::readList<Location>(body, &Location::fromJson);
}

QCoro::Task<QList<Location>> LocationRepository::getLocationsByEquipment(qint64 equipmentId)
{
    const Value body
            = co_await call::get(m_api, call::withId("/api/v3/location/get/", equipmentId));
    co_return answer::readList<Location>(body, &Location::fromJson);
}

QCoro::Task<LocationPin> LocationRepository::getLocationPins(qint64 locationId)
{
    // The query must follow the id: location 5 gives a path ending in "/pins/5?showLayer=false".
    const Value body
            = co_await call::get(m_api,
                                 call::withId("/api/equipment/location/plan/pins/", locationId)
                                         + QStringLiteral("?showLayer=false"));
    co_return LocationPin::fromJson(answer::object(body));
}

} // namespace tarvik
