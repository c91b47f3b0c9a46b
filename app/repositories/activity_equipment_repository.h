#pragma once

// The equipments placed in an activity.

#include "models/activity/activity.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ApiClient;

class ActivityEquipmentRepository
{
public:
    explicit ActivityEquipmentRepository(ApiClient &api) : m_api(api) { }
    // Fails with "Invalid response format: not a Map" when the answer is no object; items of
    // "activiteEquipements" that are no objects are skipped.
    QCoro::Task<QList<ActivityEquipment>> getActivityEquipment(qint64 activityId);
    // The new equipment, known only by the id the server gave it. BareFailure when the server
    // sends no body.
    QCoro::Task<Equipment> createActivityEquipment(ValueMap fields);
    // BareFailure unless the status is 200.
    QCoro::Task<void> updateActivityEquipment(ValueMap fields);
    QCoro::Task<void> importActivityElement(ValueMap fields);

private:
    ApiClient &m_api;
};

} // namespace tarvik
