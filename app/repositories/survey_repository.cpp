/*
 * Reads the surveys of an equipment and sends changes back, as one PUT of fields or as one POST of
 * a list of updates. Both writes return the answer object unread, so its fields are the caller's
 * to interpret.
 */
#include "repositories/survey_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

QCoro::Task<QList<Survey>> SurveyRepository::getSurveys(qint64 equipmentId)
{
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/releves/get-all-values/")
                        + QString::number(equipmentId) + QStringLiteral("/Releves"));
    const ApiResponse response = co_await call;
    // Built from the base address of the request that got this answer, so the context and the data
    // belong to the same server. The lambda may hold it by reference because the list is read
    // before this function ends.
    const ReadContext context = ReadContext::forServer(response.request.baseUrl);
    co_return answer::readList<Survey>(
            response.data, [&context](const ValueMap &m) { return Survey::fromJson(m, context); });
}

QCoro::Task<ValueMap> SurveyRepository::updateSurvey(ValueMap fields)
{
    QCoro::Task<ApiResponse> call = m_api.put(QStringLiteral("/api/v3/equipment_survey/update"),
                                              Value(std::move(fields)));
    const ApiResponse response = co_await call;
    co_return answer::object(response.data);
}

QCoro::Task<ValueMap> SurveyRepository::syncSurveys(ValueList updates)
{
    QCoro::Task<ApiResponse> call = m_api.post(QStringLiteral("/api/v3/equipment_survey/sync"),
                                               Value(std::move(updates)));
    const ApiResponse response = co_await call;
    co_return answer::object(response.data);
}

} // namespace tarvik
