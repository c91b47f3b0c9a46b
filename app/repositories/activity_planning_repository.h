#pragma once

// The activities of the planning view.

#include "models/activity/activity.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ActivityPlanningRepository
{
public:
    // Empty on any failure; the box "activity" is not written.
    QCoro::Task<QList<Activity>> getActivityPlannings(qint64 softwareId);
};

} // namespace tarvik
