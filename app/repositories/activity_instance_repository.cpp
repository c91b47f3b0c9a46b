/*
 * Reads the runs of activities from the server and sends their creation, progress and end. Both
 * reading calls hand the answer to parseActivityInstances(), which joins each run with its
 * activity, gathers that activity's readings and equipment ids through readActivityEquipments()
 * and stores the completed activity in the box. The calls that write do not touch the box.
 */
#include "repositories/activity_instance_repository.h"

#include "config/api_client.h"
#include "repositories/activity_store_writes.h"
#include "repositories/answer_shapes.h"

#include <cmath>

namespace tarvik {

// Appends to both lists without clearing them, so the caller passes empty ones for each activity.
// For [{"id": 7, "properties": [a, b]}, {"id": 8}] it adds two readings and the ids 7 and 8. An
// element that is not an object throws, and what was appended before it stays in the lists.
void readActivityEquipments(const ValueMap &activity, const ReadContext &context,
                            QList<Survey> &surveys, ValueList &equipmentIds)
{
    const Value &equipments = activity.value("equipements");
    if (!equipments.isList())
        return;
    for (const Value &item : equipments.toList()) {
        const ValueMap &equipment = answer::object(item);
        const Value &properties = equipment.value("properties");
        if (properties.isList()) {
            for (const Value &property : properties.toList())
                surveys.append(Survey::fromJson(answer::object(property), context));
        }
        equipmentIds.append(equipment.value("id"));
    }
}

QList<ActivityInstance>
ActivityInstanceRepository::parseActivityInstances(const Value &body, const ReadContext &context)
{
    // An empty object or empty list means no runs. It must be tested before answer::object(),
    // which would throw on the empty list; a list with elements still fails there.
    if ((body.isMap() && body.toMap().isEmpty()) || (body.isList() && body.toList().isEmpty()))
        return {};
    const ValueMap &answerMap = answer::object(body);
    const Value &instances = answerMap.value("instances");
    if (!instances.isList() || instances.toList().isEmpty())
        return {};
    // The activities are optional: when they are no object, the runs are still returned, without
    // equipment ids from here. The pointer leads into `body`, so nothing is copied.
    const Value &activitiesValue = answerMap.value("activites");
    const ValueMap *activities = activitiesValue.isMap() ? &activitiesValue.toMap() : nullptr;

    QList<ActivityInstance> out;
    out.reserve(instances.toList().size());
    for (const Value &item : instances.toList()) {
        ActivityInstance instance = ActivityInstance::fromJson(answer::object(item));
        // The keys of the JSON object are texts, so activity 12 is looked up as "12", not as a
        // number.
        const Value *found = activities && !activities->isEmpty()
                ? activities->find(MapKey(QString::number(instance.activityId)))
                : nullptr;
        if (found && found->isMap()) {
            const ValueMap &activityJson = found->toMap();
            // Fresh lists for each run, since readActivityEquipments() only appends. Two runs of
            // one activity read and store it twice.
            QList<Survey> surveys;
            ValueList equipmentIds;
            readActivityEquipments(activityJson, context, surveys, equipmentIds);
            const TypedList<Value> ids = TypedList<Value>::fromValues(equipmentIds);
            const Activity activity
                    = Activity::fromJson(activityJson).copyWith(TypedList<Survey>(surveys), ids);
            instance = instance.copyWith({.equipmentIds = ids});
            storeActivity(m_activities, activity);
        }
        out.append(std::move(instance));
    }
    return out;
}

int ActivityInstanceRepository::progressPercent(double ratio)
{
    return int(std::lround(ratio * 100.0));
}

QCoro::Task<QList<ActivityInstance>> ActivityInstanceRepository::getActivityInstances()
{
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/v3/activite_instance/gets"));
    const ApiResponse response = co_await call;
    co_return parseActivityInstances(response.data,
                                     ReadContext::forServer(response.request.baseUrl));
}

QCoro::Task<ActivityInstance> ActivityInstanceRepository::getActivityInstance(qint64 instanceId)
{
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/activite_instance/get/")
                                              + QString::number(instanceId));
    const ApiResponse response = co_await call;
    const QList<ActivityInstance> instances = parseActivityInstances(
            response.data, ReadContext::forServer(response.request.baseUrl));
    // Tested before first(), which needs a list that is not empty.
    if (instances.isEmpty())
        throw AnswerShapeError(QStringLiteral("The server's answer holds no activity instance %1")
                                       .arg(instanceId)
                                       .toStdString());
    co_return instances.first();
}

QCoro::Task<ActivityInstance> ActivityInstanceRepository::createActivityInstance(ValueMap fields)
{
    // Kept before `fields` is moved into the request. The tracking id comes from the answer, else
    // from the request, else from the new server id: a request with "t1" answered by {"id": 40}
    // gives "t1", and one without a tracking id gives 40.
    const Value requestTrackId = fields.value("trackId");
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/activite_instance/create"), Value(std::move(fields)));
    const ApiResponse response = co_await call;
    ValueMap created = answer::object(response.data);
    Value trackId = created.value("trackId");
    if (trackId.isNull())
        trackId = requestTrackId;
    if (trackId.isNull())
        trackId = created.value("id");
    created.insert("trackId", std::move(trackId));
    co_return ActivityInstance::fromJson(created);
}

QCoro::Task<int> ActivityInstanceRepository::updateActivityInstance(ValueMap fields)
{
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/activite_instance/get_progression_ratio"),
                         Value(std::move(fields)));
    const ApiResponse response = co_await call;
    // Comes before the check of the body, so that a 204 without a number gives 0 instead of an
    // error.
    if (response.status != 200)
        co_return 0;
    if (!response.data.isNumber())
        throw AnswerShapeError(
                "The server answered no number where a progression ratio was expected");
    co_return progressPercent(response.data.toDouble());
}

QCoro::Task<ValueMap> ActivityInstanceRepository::terminateActivityInstance(ValueMap fields)
{
    // The request gets a copy because `fields` is returned afterwards. A failed call throws, so
    // the caller gets the fields back only when the request went through.
    QCoro::Task<ApiResponse> call
            = m_api.put(QStringLiteral("/api/v3/activite_instance/terminate"), Value(fields));
    co_await call;
    co_return fields;
}

} // namespace tarvik
