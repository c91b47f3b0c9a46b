#pragma once

// The questionnaires a person can take, and those chosen for a person.

#include "models/personnel/evaluation.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class QcmSettingRepository
{
public:
    // None selected.
    QCoro::Task<QList<QcmSetting>> getQcmSetting();
    // The questionnaire setting ids chosen for the person.
    QCoro::Task<QList<qint64>> getQcmSettingChecked(qint64 userId);
};

} // namespace tarvik
