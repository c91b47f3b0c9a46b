#pragma once

// The readings of an equipment and their updates.

#include "models/activity/survey.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ApiClient;

class SurveyRepository
{
public:
    explicit SurveyRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<Survey>> getSurveys(qint64 equipmentId);
    // Both give the server's answer, which must be an object.
    QCoro::Task<ValueMap> updateSurvey(ValueMap fields);
    // `updates`: the queued reading updates.
    QCoro::Task<ValueMap> syncSurveys(ValueList updates);

private:
    ApiClient &m_api;
};

} // namespace tarvik
