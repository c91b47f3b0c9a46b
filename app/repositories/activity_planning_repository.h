#pragma once

// The activities of the planning view.

#include "models/activity/activity.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ApiClient;

class ActivityPlanningRepository
{
public:
    explicit ActivityPlanningRepository(ApiClient &api) : m_api(api) { }
    // Empty on any failure; the box "activity" is not written.
    QCoro::Task<QList<Activity>> getActivityPlannings(qint64 softwareId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
