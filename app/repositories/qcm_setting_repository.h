#pragma once

// The questionnaires a person can take, and those chosen for a person.

#include "models/personnel/evaluation.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class ApiClient;

class QcmSettingRepository
{
public:
    explicit QcmSettingRepository(ApiClient &api) : m_api(api) { }
    // None selected.
    QCoro::Task<QList<QcmSetting>> getQcmSetting();
    // The questionnaire setting ids chosen for the person.
    QCoro::Task<QList<qint64>> getQcmSettingChecked(qint64 userId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
