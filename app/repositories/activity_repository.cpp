/*
 * Reads and writes activities and the readings set up on an equipment. The activity calls also
 * update the box: creating and updating share writeActivity(), which overwrites the stored record,
 * while the list only fills gaps. The calls for readings leave the box alone and resolve what they
 * read against the server that answered.
 */
#include "repositories/activity_repository.h"

#include "config/api_client.h"
#include "repositories/activity_store_writes.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

namespace {

// A coroutine that takes `path` and `fields` by value, so they live in its own frame while the
// request runs and the callers may return at once. The client and the box are references and must
// outlive the task. The activity is stored only after the answer was read, so a failed request or
// a misshapen answer leaves the box as it was.
QCoro::Task<Activity> writeActivity(ApiClient &api, ActivityBox &activities, QString path,
                                    ValueMap fields)
{
    QCoro::Task<ApiResponse> call = api.post(path, Value(std::move(fields)));
    const ApiResponse response = co_await call;
    const Activity activity
            = Activity::fromJson(answer::object(answer::wrapped(response.data, "content")));
    storeActivity(activities, activity);
    co_return activity;
}

} // namespace

QCoro::Task<QList<Activity>> ActivityRepository::getActivities()
{
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/activite/gets"));
    const ApiResponse response = co_await call;
    const QList<Activity> activities
            = answer::readList<Activity>(response.data, &Activity::fromJson);
    // The returned list holds the server's version even where the box keeps an older record.
    for (const Activity &activity : activities)
        storeActivityIfAbsent(m_activities, activity);
    co_return activities;
}

QCoro::Task<Activity> ActivityRepository::createActivity(ValueMap fields)
{
    return writeActivity(m_api, m_activities, QStringLiteral("/api/activite/create"),
                         std::move(fields));
}

QCoro::Task<Activity> ActivityRepository::updateActivity(ValueMap fields)
{
    return writeActivity(m_api, m_activities, QStringLiteral("/api/activite/update"),
                         std::move(fields));
}

QCoro::Task<QList<Survey>> ActivityRepository::getActivityPropertyByEquipment(qint64 equipmentId)
{
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/equipment/setting/get-all-propriete/")
                        + QString::number(equipmentId) + QStringLiteral("/Releves"));
    const ApiResponse response = co_await call;
    const ReadContext context = ReadContext::forServer(response.request.baseUrl);
    QList<Survey> surveys;
    for (const Value &item : answer::list(response.data)) {
        // Unlike readList(), this skips what it cannot use instead of failing: [{"name": "T"},
        // {"name": null}, 5] gives one reading.
        if (item.isMap() && !item["name"].isNull())
            surveys.append(Survey::fromJson(item.toMap(), context));
    }
    co_return surveys;
}

QCoro::Task<Survey> ActivityRepository::addActivityPropertyEquipment(ValueMap fields)
{
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/equipment/releves/add-new?autoRefresh=false"),
                         Value(std::move(fields)));
    const ApiResponse response = co_await call;
    // The context takes the base URL from the answered request itself rather than asking the
    // client again after the wait.
    co_return Survey::fromJson(answer::object(response.data),
                               ReadContext::forServer(response.request.baseUrl));
}

QCoro::Task<std::optional<Survey>>
ActivityRepository::updateActivityPropertyEquipment(ValueMap fields)
{
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/equipment/releves/update?autoRefresh=false"),
                         Value(std::move(fields)));
    const ApiResponse response = co_await call;
    const Value &saved = response.data["savedPropertie"];
    if (response.status != 200 || saved.isNull())
        co_return std::nullopt;
    // A "savedPropertie" that is present but no object throws here; it does not count as none.
    co_return Survey::fromJson(answer::object(saved),
                               ReadContext::forServer(response.request.baseUrl));
}

} // namespace tarvik
