#pragma once

// The readings of an equipment and their updates.

#include "models/activity/survey.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class SurveyRepository
{
public:
    QCoro::Task<QList<Survey>> getSurveys(qint64 equipmentId);
    // Both give the server's answer, which must be an object.
    QCoro::Task<ValueMap> updateSurvey(ValueMap fields);
    // `updates`: the queued reading updates.
    QCoro::Task<ValueMap> syncSurveys(ValueList updates);
};

} // namespace tarvik
