#pragma once

// The runs of an activity and their progress. Reading runs also stores the activities they
// belong to, with the readings and equipments the answer lists for them, in the box "activity".

#include "models/activity/activity.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ActivityBox;
class ApiClient;

// The readings and equipment ids listed under an activity's "equipements"; an equipment without
// readings still counts.
void readActivityEquipments(const ValueMap &activity, const ReadContext &context,
                            QList<Survey> &surveys, ValueList &equipmentIds);

class ActivityInstanceRepository
{
public:
    // Both must outlive the repository.
    ActivityInstanceRepository(ApiClient &api, ActivityBox &activities)
        : m_api(api), m_activities(activities)
    { }
    QCoro::Task<QList<ActivityInstance>> getActivityInstances();
    // Fails when the answer holds no run.
    QCoro::Task<ActivityInstance> getActivityInstance(qint64 instanceId);
    // `fields` may hold "trackId", the local id of a run created offline; the result carries the
    // tracking id the caller maps to the server id.
    QCoro::Task<ActivityInstance> createActivityInstance(ValueMap fields);
    // The progress in percent; 0 for a success status other than 200.
    QCoro::Task<int> updateActivityInstance(ValueMap fields);
    // Gives back `fields`; the answer is not read.
    QCoro::Task<ValueMap> terminateActivityInstance(ValueMap fields);

    // The runs of an answer {"instances": [...], "activites": {"<activity id>": {...}}}, each with
    // the equipment ids of its activity; the activities found are stored.
    QList<ActivityInstance> parseActivityInstances(const Value &body, const ReadContext &context);
    // The server's ratio (0 to 1) as a percentage, halves away from zero.
    static int progressPercent(double ratio);

private:
    ApiClient &m_api;
    ActivityBox &m_activities;
};

} // namespace tarvik
