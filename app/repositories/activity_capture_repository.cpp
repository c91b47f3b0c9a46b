/*
 * Turns calls about an activity's captured data into requests on one ApiClient and brings the
 * answers back as model objects, or as the raw answer for a history deletion. Each method builds a
 * path, awaits the client through a QCoro task and passes on what the caller needs; the two
 * capture reads share one helper. The only state is the reference to the client, which must
 * outlive the repository and its running tasks.
 */
#include "repositories/activity_capture_repository.h"

#include "repositories/answer_shapes.h"

#include <QUrl>

namespace tarvik {

namespace {

// Takes `path` and `query` by value because the callers return this task without awaiting it, so
// the coroutine has to own them. The read context is built from the base address of the request
// that was answered.
QCoro::Task<ActivityCapture> readCapture(ApiClient &api, QString path, ValueMap query)
{
    QCoro::Task<ApiResponse> call = api.get(path, std::move(query));
    const ApiResponse response = co_await call;
    co_return ActivityCapture::fromJson(answer::object(response.data),
                                        ReadContext::forServer(response.request.baseUrl));
}

// An id taken from a caller's map goes into the path: a number as it is, anything else
// percent-encoded so that it stays one segment.
QString pathSegment(const Value &id)
{
    if (id.isInt())
        return QString::number(id.toInt());
    // The encoding escapes "/", "?" and "#" too: "a/b" becomes "a%2Fb". Its result is plain ASCII,
    // so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(id.textForm()));
}

} // namespace

QCoro::Task<ActivityCapture> ActivityCaptureRepository::getActivityCaptures()
{
    return readCapture(m_api, QStringLiteral("/api/activite_equipement/gets"), ValueMap());
}

QCoro::Task<ActivityCapture> ActivityCaptureRepository::getActivityCapture(qint64 activityId,
                                                                           ValueMap query)
{
    return readCapture(
            m_api, QStringLiteral("/api/activite_equipement/get/") + QString::number(activityId),
            std::move(query));
}

// The query names the ids in another order than the parameters: equipment 5, instance 7 and
// activity object 9 give "5/Releves?objectActiviteId=9&activiteInstanceId=7". All three are
// qint64, so the compiler will not notice a swap.
QCoro::Task<QList<Survey>>
ActivityCaptureRepository::getActivityCaptureSurveys(qint64 equipmentId, qint64 instanceId,
                                                     qint64 activityObjectId)
{
    QCoro::Task<ApiResponse> call = m_api.get(
            QStringLiteral("/api/releves/get-all-values/") + QString::number(equipmentId)
            + QStringLiteral("/Releves?objectActiviteId=") + QString::number(activityObjectId)
            + QStringLiteral("&activiteInstanceId=") + QString::number(instanceId));
    const ApiResponse response = co_await call;
    const ReadContext context = ReadContext::forServer(response.request.baseUrl);
    co_return answer::readList<Survey>(
            response.data, [&context](const ValueMap &m) { return Survey::fromJson(m, context); });
}

QCoro::Task<Graphical> ActivityCaptureRepository::getActivityCaptureGraphical(qint64 equipmentId)
{
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/equipement/get-graphical-items/")
                                              + QString::number(equipmentId));
    const ApiResponse response = co_await call;
    co_return Graphical::fromJson(answer::object(response.data));
}

QCoro::Task<std::optional<Observation>>
ActivityCaptureRepository::getObservationSurvey(qint64 instanceId, qint64 surveyId)
{
    QCoro::Task<ApiResponse> call = m_api.get(
            QStringLiteral("/api/v3/activity_capture_survey/observation/")
            + QString::number(instanceId) + QLatin1Char('/') + QString::number(surveyId));
    const ApiResponse response = co_await call;
    // Tested before the data is read as an object, so that a missing body gives no observation
    // instead of reaching the conversion.
    if (response.data.isNull())
        co_return std::nullopt;
    co_return Observation::fromJson(answer::object(response.data));
}

QCoro::Task<ValueMap> ActivityCaptureRepository::updateSurvey(ValueMap fields)
{
    QCoro::Task<ApiResponse> call = m_api.put(
            QStringLiteral("/api/v3/activity_capture_survey/update"), Value(std::move(fields)));
    const ApiResponse response = co_await call;
    co_return answer::object(answer::wrapped(response.data, "content"));
}

QCoro::Task<ApiResponse>
ActivityCaptureRepository::deleteActivityCaptureSurveyHistory(qint64 historyValueId,
                                                              std::optional<qint64> instanceId)
{
    QString path = QStringLiteral("/api/equipment/releves/history/delete/")
            + QString::number(historyValueId);
    // Tests whether an id was given, not its value, so an id of 0 is still sent. History value 12
    // with instance 3 ends in "delete/12?activite-instance-id=3"; without an instance the path
    // ends at "12".
    if (instanceId)
        path += QStringLiteral("?activite-instance-id=") + QString::number(*instanceId);
    QCoro::Task<ApiResponse> call = m_api.del(path);
    co_return co_await call;
}

QCoro::Task<void> ActivityCaptureRepository::linkProcess(ValueMap fields)
{
    const Value &equipmentId = fields.value("equipmentId");
    if (equipmentId.isNull())
        co_return;
    // Built before `fields` is moved into the body below, while the id can still be read from the
    // map. The body keeps "equipmentId" as well.
    const QString path = QStringLiteral("/api/equipments/") + pathSegment(equipmentId)
            + QStringLiteral("/link-process");
    QCoro::Task<ApiResponse> call = m_api.put(path, Value(std::move(fields)));
    co_await call;
}

} // namespace tarvik
