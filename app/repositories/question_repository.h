#pragma once

// The questions of questionnaires and evaluations, and the choice of questions for an attempt.

#include "core/value.h"
#include "models/personnel/evaluation.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QPair>
#include <QString>

namespace tarvik {

class ApiClient;

// Question key to question, in the server's order.
using KeyedQuestions = QList<QPair<QString, Question>>;

class QuestionRepository
{
public:
    explicit QuestionRepository(ApiClient &api) : m_api(api) { }
    // `value` is a questionnaire setting id when `isQcm`, else a list of question ids.
    QCoro::Task<KeyedQuestions> getQuestions(Value value, bool isQcm);
    // The ids of the questions chosen for an evaluation on these qualification models.
    QCoro::Task<QList<qint64>> getMixtureQCM(QString evaluationType,
                                             QList<qint64> habilitationModeleIds,
                                             qint64 maxCommonCount, qint64 maxCount);
    QCoro::Task<QList<qint64>> getQuestionIds(QList<qint64> habilitationModeleIds);

private:
    ApiClient &m_api;
};

} // namespace tarvik
