#pragma once

// What a run of an activity captures on an equipment: readings and their history, observations,
// the graphical page and the link to a process.

#include "config/api_client.h"
#include "models/activity/activity.h"
#include "models/activity/graphical.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarvik {

class ApiClient;

class ActivityCaptureRepository
{
public:
    explicit ActivityCaptureRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<ActivityCapture> getActivityCaptures();
    // `query` as the caller builds it ("instanceId").
    QCoro::Task<ActivityCapture> getActivityCapture(qint64 activityId, ValueMap query);
    QCoro::Task<QList<Survey>> getActivityCaptureSurveys(qint64 equipmentId, qint64 instanceId,
                                                         qint64 activityObjectId);
    QCoro::Task<Graphical> getActivityCaptureGraphical(qint64 equipmentId);
    // None when the server sends no body.
    QCoro::Task<std::optional<Observation>> getObservationSurvey(qint64 instanceId,
                                                                 qint64 surveyId);
    // The object under "content".
    QCoro::Task<ValueMap> updateSurvey(ValueMap fields);
    // The answer itself, for the caller to read.
    QCoro::Task<ApiResponse> deleteActivityCaptureSurveyHistory(qint64 historyValueId,
                                                                std::optional<qint64> instanceId);
    // Sends nothing when `fields` has no "equipmentId".
    QCoro::Task<void> linkProcess(ValueMap fields);

private:
    ApiClient &m_api;
};

} // namespace tarvik
