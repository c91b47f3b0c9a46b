/*
 * Sends POST requests that either load questions with their keys or have the server pick question
 * ids for a set of qualification models. The two picking calls return bare ids. Wrapped in a list
 * value, those ids can go to getQuestions with isQcm false to load the questions themselves.
 */
#include "repositories/question_repository.h"

#include "repositories/answer_picks.h"

namespace tarvik {

namespace {

ValueList idList(const QList<qint64> &ids)
{
    ValueList out;
    out.reserve(ids.size());
    for (qint64 id : ids)
        out.append(id);
    return out;
}

} // namespace

QCoro::Task<KeyedQuestions> QuestionRepository::getQuestions(Value value, bool isQcm)
{
    ValueMap request;
    // The flag only decides the key: 12 with isQcm true is sent as {"qcm_setting_id": 12},
    // otherwise the value goes under "questionId". The kind of value is not checked here, so the
    // caller must match it to the flag.
    request.insert(isQcm ? "qcm_setting_id" : "questionId", std::move(value));
    const Value body = co_await call::post(m_api, QStringLiteral("/api/search_questions"),
                                           std::move(request));
    KeyedQuestions out;
    // Collected in a list of pairs, not a sorted map, so the questions keep the order in which the
    // answer object is walked.
    for (const auto &[key, question] : answer::object(body))
        out.append({key.toString(), Question::fromJson(answer::object(question))});
    co_return out;
}

QCoro::Task<QList<qint64>> QuestionRepository::getMixtureQCM(QString evaluationType,
                                                             QList<qint64> habilitationModeleIds,
                                                             qint64 maxCommonCount, qint64 maxCount)
{
    ValueMap request{{"habilitationModeleIds", idList(habilitationModeleIds)},
                     {"isQcm", false},
                     {"maxCommonCount", maxCommonCount},
                     {"maxCount", maxCount},
                     {"evaluationType", std::move(evaluationType)}};
    const Value body = co_await call::post(
            m_api, QStringLiteral("/api/qcm_question/get_qcm_mixture"), std::move(request));
    co_return answer::integersUnder(body, "id");
}

QCoro::Task<QList<qint64>> QuestionRepository::getQuestionIds(QList<qint64> habilitationModeleIds)
{
    ValueMap request{{"habilitationModeleIds", idList(habilitationModeleIds)},
                     {"isNFC", true},
                     {"qcmSettingId", Value()}};
    const Value body = co_await call::post(m_api, QStringLiteral("/api/qcm/question/gets"),
                                           std::move(request));
    co_return answer::integersUnder(body, "id");
}

} // namespace tarvik
