#pragma once

// Evaluations of qualifications and questionnaires: a person's past evaluations, opening an
// attempt, its settings, its answers and score, closing it and asking for its document.

#include "core/value.h"
#include "models/personnel/evaluation.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

class ApiClient;

class EvaluationRepository
{
public:
    explicit EvaluationRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<PersonnelEvaluation>> getPersonnelEvaluationWithFile(qint64 userId);
    // `value` is a questionnaire setting id when `isQcm`, else the list of qualification model
    // ids.
    QCoro::Task<EvaluationHabilitation>
    addHabilitationEvaluation(Value value, QString evaluationType, bool isQcm);
    // The default settings when the server has none.
    QCoro::Task<EvaluationSetting> getEvaluationSetting(QString evaluationType,
                                                        std::optional<qint64> qcmSettingId);
    QCoro::Task<void> setHabilitationEvaluationAnswer(ValueList answers, qint64 evaluationId);
    QCoro::Task<qint64> getHabilitationScore(qint64 evaluationId, qint64 methodCode);
    QCoro::Task<EvaluationHabilitation>
    updateHabilitationEvaluation(qint64 calculationMethod, QString endDate, qint64 evaluationId,
                                 qint64 score, qint64 successThreshold);
    // Returns at once: the server builds the document on its own time, and neither its answer
    // nor a failure is of use to the evaluation flow.
    void generateDocument(qint64 evaluationId, std::optional<qint64> qcmSettingId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
