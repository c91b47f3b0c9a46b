#pragma once

// Activities (capture campaigns) and the readings set up on an equipment. The activities read
// here are also kept in the box "activity".

#include "models/activity/activity.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarvik {

class ActivityBox;
class ApiClient;

class ActivityRepository
{
public:
    // Both must outlive the repository.
    ActivityRepository(ApiClient &api, ActivityBox &activities)
        : m_api(api), m_activities(activities)
    { }
    // Stores the activities the box does not hold yet; a stored one may carry readings and
    // equipments that this plain list lacks.
    QCoro::Task<QList<Activity>> getActivities();
    // Both store the server's version, replacing the stored one.
    QCoro::Task<Activity> createActivity(ValueMap fields);
    QCoro::Task<Activity> updateActivity(ValueMap fields);
    // Items without a "name" are skipped.
    QCoro::Task<QList<Survey>> getActivityPropertyByEquipment(qint64 equipmentId);
    QCoro::Task<Survey> addActivityPropertyEquipment(ValueMap fields);
    // None unless the status is 200 and the answer holds "savedPropertie".
    QCoro::Task<std::optional<Survey>> updateActivityPropertyEquipment(ValueMap fields);

private:
    ApiClient &m_api;
    ActivityBox &m_activities;
};

} // namespace tarvik
