/*
 * Sends the requests of an evaluation, from opening it through its answers and score to closing
 * it. The evaluation's id ties the later calls together. Nothing is remembered here between calls,
 * so the caller chooses their order and passes the score on to the update itself. Document
 * generation is the one request that its caller cannot await.
 */
#include "repositories/evaluation_repository.h"

#include "core/async.h"
#include "core/json_reader.h"
#include "core/log.h"
#include "repositories/answer_picks.h"

#include <QDebug>

namespace tarvik {

namespace {

// path is taken by value because the task can run on after generateDocument has returned, when a
// reference to its argument would dangle. api stays a reference, so the client must outlive the
// task.
QCoro::Task<void> askForDocument(ApiClient &api, QString path)
{
    try {
        co_await call::get(api, std::move(path));
    } catch (const std::exception &e) {
        qCInfo(lcData) << "Evaluation document not generated:" << e.what();
    }
}

} // namespace

QCoro::Task<QList<PersonnelEvaluation>>
EvaluationRepository::getPersonnelEvaluationWithFile(qint64 userId)
{
    const Value body = co_await call::get(
            m_api, call::withId("/api/getPersonnelEvaluationWithFile/", userId));
    co_return answer::readList<PersonnelEvaluation>(body, &PersonnelEvaluation::fromJson);
}

QCoro::Task<EvaluationHabilitation>
EvaluationRepository::addHabilitationEvaluation(Value value, QString evaluationType, bool isQcm)
{
    ValueMap request;
    request.insert(isQcm ? "qcmSettingId" : "habilitationModeleIds", std::move(value));
    request.insert("evaluationType", std::move(evaluationType));
    const Value body = co_await call::post(
            m_api, QStringLiteral("/api/habilitation_evaluation/add"), std::move(request));
    co_return EvaluationHabilitation::fromJson(answer::content(body));
}

QCoro::Task<EvaluationSetting>
EvaluationRepository::getEvaluationSetting(QString evaluationType,
                                           std::optional<qint64> qcmSettingId)
{
    ValueMap request{{"qcmSettingId", qcmSettingId ? Value(*qcmSettingId) : Value()},
                     {"evaluationType", std::move(evaluationType)}};
    const Value body = co_await call::post(
            m_api, QStringLiteral("/api/habilitation_evaluation_setting/get"), std::move(request));
    const Value &setting = answer::object(body).value("content");
    // Only a null content falls back to the defaults; a failed request still raises its error.
    if (setting.isNull())
        co_return EvaluationSetting::defaults();
    co_return EvaluationSetting::fromJson(answer::object(setting));
}

QCoro::Task<void> EvaluationRepository::setHabilitationEvaluationAnswer(ValueList answers,
                                                                        qint64 evaluationId)
{
    ValueMap request{{"answers", std::move(answers)}, {"evaluationId", evaluationId}};
    co_await call::post(m_api, QStringLiteral("/api/habilitation_evaluation_answer/set"),
                        std::move(request));
}

QCoro::Task<qint64> EvaluationRepository::getHabilitationScore(qint64 evaluationId,
                                                               qint64 methodCode)
{
    ValueMap request{{"evaluationId", evaluationId}, {"methodCode", methodCode}};
    const Value body = co_await call::post(
            m_api, QStringLiteral("/api/habilitation_evaluation/get_score"), std::move(request));
    // A missing score fails the read, so it cannot be taken for a score of 0.
    co_return json::required<qint64>(answer::object(body), "content");
}

QCoro::Task<EvaluationHabilitation>
EvaluationRepository::updateHabilitationEvaluation(qint64 calculationMethod, QString endDate,
                                                   qint64 evaluationId, qint64 score,
                                                   qint64 successThreshold)
{
    // The evaluation goes under id here, not under evaluationId as in the answer and score
    // requests.
    ValueMap request{{"calculationMethod", calculationMethod},
                     {"endDate", std::move(endDate)},
                     {"id", evaluationId},
                     {"score", score},
                     {"successThreshold", successThreshold}};
    const Value body = co_await call::post(
            m_api, QStringLiteral("/api/habilitation_evaluation/update"), std::move(request));
    co_return EvaluationHabilitation::fromJson(answer::content(body));
}

void EvaluationRepository::generateDocument(qint64 evaluationId, std::optional<qint64> qcmSettingId)
{
    // The setting has its own path segment, so its absence is spelled null: evaluation 12 without
    // a setting ends in generate_document/12/null/1, and with setting 4 in
    // generate_document/12/4/1.
    const QString setting = qcmSettingId ? QString::number(*qcmSettingId) : QStringLiteral("null");
    startDetached(askForDocument(m_api,
                                 call::withId("/api/habilitation_evaluation/generate_document/",
                                              evaluationId)
                                         + QLatin1Char('/') + setting + QStringLiteral("/1")),
                  "evaluation document");
}

} // namespace tarvik
