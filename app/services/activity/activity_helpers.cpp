/*
 * Turns a hub payload into activity runs and the activities they belong to, in two passes: a
 * reading that only builds lists, then a store pass over the finished result. An exception while
 * reading therefore comes before the first write to the box.
 */
#include "services/activity/activity_helpers.h"

#include "repositories/activity_instance_repository.h"
#include "repositories/activity_store_writes.h"
#include "repositories/answer_shapes.h"

namespace tarvik {

PushedActivityInstances readPushedActivityInstances(const Value &payload,
                                                    const ReadContext &context)
{
    PushedActivityInstances out;
    if (!payload.isMap())
        return out;
    const ValueMap &fields = payload.toMap();
    const Value &instances = fields.value("instances");
    // Activities are reached only through a run, so without runs the payload's activities are
    // ignored.
    if (!instances.isList() || instances.toList().isEmpty())
        return out;
    const Value &activitiesValue = fields.value("activites");
    const ValueMap *activities = activitiesValue.isMap() ? &activitiesValue.toMap() : nullptr;

    for (const Value &item : instances.toList()) {
        ActivityInstance instance = ActivityInstance::fromJson(answer::object(item));
        // Activities are keyed by id as text: a run with activityId 12 looks up "12". A run whose
        // activity is missing or not a map is still kept, with the equipment ids it came with.
        const Value *found = activities && !activities->isEmpty()
                ? activities->find(MapKey(QString::number(instance.activityId)))
                : nullptr;
        if (found && found->isMap()) {
            const ValueMap &activityJson = found->toMap();
            QList<Survey> surveys;
            ValueList equipmentIds;
            readActivityEquipments(activityJson, context, surveys, equipmentIds);
            // The stored activity keeps the equipment ids its reader gives.
            out.activities.append(
                    Activity::fromJson(activityJson).copyWith(TypedList<Survey>(surveys)));
            instance = instance.copyWith(
                    {.equipmentIds = TypedList<Value>::fromValues(equipmentIds)});
        }
        out.instances.append(std::move(instance));
    }
    return out;
}

QList<ActivityInstance> getActivityInstances(ActivityBox &activities, const Value &payload,
                                             const ReadContext &context)
{
    PushedActivityInstances read = readPushedActivityInstances(payload, context);
    // Two runs of one activity put it in the list twice; it is then simply stored twice.
    for (const Activity &activity : read.activities)
        storeActivity(activities, activity);
    return std::move(read.instances);
}

} // namespace tarvik
