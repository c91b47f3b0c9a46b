/*
 * Makes activity instances on the device, with ids and numbers derived from the stored ones, and
 * queues each creation for the server. The two makers wrap the same creation method, the one for
 * saving behind a check of the process creation queue. Track ids tie a server copy to the device
 * id it was made under: keepingTrackIds carries that link over before the stored copy is replaced,
 * and groupData indexes the instances by it.
 */
#include "services/activity/activity_service.h"

#include "core/log.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/activity_boxes.h"

#include <algorithm>

namespace tarvik {

namespace {

// Surrounding spaces are ignored, so " 42 " gives 42; "A7" or an empty text gives none, and such
// an instance has no say in the numbering.
std::optional<qint64> wholeNumberOf(const std::optional<QString> &number)
{
    if (!number)
        return std::nullopt;
    bool ok = false;
    const qint64 n = number->trimmed().toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

} // namespace

QList<ActivityInstance> ActivityService::keepingTrackIds(const ActivityInstanceBox &instances,
                                                         QList<ActivityInstance> incoming)
{
    for (ActivityInstance &instance : incoming) {
        // A track id that differs from the instance's own id is already a link to another id and
        // is kept. A missing one, or one equal to the id, carries no link, so the stored one may
        // take its place.
        if (instance.trackId && *instance.trackId != instance.id)
            continue;
        // A stored instance that cannot be read costs only its own link; the rest of the list
        // still goes through.
        try {
            const std::optional<ActivityInstance> stored = instances.get(MapKey(instance.id));
            if (stored && stored->trackId && *stored->trackId != stored->id)
                instance.trackId = stored->trackId;
        } catch (const std::exception &e) {
            qCWarning(lcData) << "Activity instance" << instance.id << "not read:" << e.what();
        }
    }
    return incoming;
}

// With device ids 2147483648 and 2147483748 stored, the next id is 2147483848. If the newest
// server instance is numbered "15" and the highest device number is "115", the next number is
// "215".
ActivityService::LocalIdentity
ActivityService::nextLocalIdentity(const QList<ActivityInstance> &stored)
{
    std::optional<qint64> lastLocal;
    // The number of the newest server instance, and every number given on the device: the
    // next one made here follows them all, so that two never read the same.
    const ActivityInstance *newestServer = nullptr;
    std::optional<qint64> base;
    for (const ActivityInstance &instance : stored) {
        const std::optional<qint64> number = wholeNumberOf(instance.number);
        if (isLocalInstanceId(instance.id)) {
            lastLocal = std::max(lastLocal.value_or(instance.id), instance.id);
            if (number)
                base = std::max(base.value_or(*number), *number);
        } else if (number && (!newestServer || instance.id > newestServer->id)) {
            // Newest means the highest id, not the highest number: instance 9 numbered "15" wins
            // over instance 7 numbered "40".
            newestServer = &instance;
        }
    }
    if (newestServer) {
        // The dereference holds because newestServer is only set to an instance whose number was
        // read as a whole number.
        const qint64 n = *wholeNumberOf(newestServer->number);
        base = std::max(base.value_or(n), n);
    }
    LocalIdentity out;
    out.id = lastLocal ? *lastLocal + kLocalStep : kFirstLocalInstanceId;
    out.number = base ? QString::number(*base + kLocalStep) : QStringLiteral("1");
    return out;
}

std::optional<ActivityInstance> ActivityService::createActivityInstance(
        const ActivityBox &activities, const ActivityInstanceBox &instances, qint64 activityId,
        std::optional<qint64> metricId, qint64 processId, qint64 stepId)
{
    const std::optional<Activity> activity = activities.get(MapKey(activityId));
    if (!activity) {
        qCWarning(lcData) << "No activity instance made on the device: activity" << activityId
                          << "is not stored";
        return std::nullopt;
    }
    // The identity depends on the stored instances alone, not on the queue. The caller must store
    // this instance before asking for another, or the next call works out the same id and queues
    // under the same key.
    const LocalIdentity identity = nextLocalIdentity(instances.getAll().values());
    ActivityInstance instance;
    instance.id = identity.id;
    instance.number = identity.number;
    instance.activityId = activityId;
    instance.processId = processId;
    instance.stepId = stepId;
    instance.metricId = metricId;
    instance.equipmentIds = activity->equipmentIds.value_or(TypedList<Value>());
    instance.surveys = activity->surveys;
    offline::OfflineQueue(offline::kActivityInstanceCreationBox)
            .put(MapKey(instance.id), instance.toJson());
    return instance;
}

OfflineInstanceMaker ActivityService::offlineMaker(const ActivityInstanceBox &instances)
{
    // The maker can outlive this call, so it captures the store and not the box; the boxes are
    // built anew at each use. The store must outlive the maker.
    Store *store = &instances.store();
    return [store](qint64 activityId, std::optional<qint64> metricId, qint64 processId,
                   qint64 stepId) {
        const ActivityBox activities(*store);
        const ActivityInstanceBox stored(*store);
        return createActivityInstance(activities, stored, activityId, metricId, processId, stepId);
    };
}

OfflineInstanceMaker ActivityService::offlineMakerForSave(const ActivityInstanceBox &instances)
{
    return [make = offlineMaker(instances)](qint64 activityId, std::optional<qint64> metricId,
                                            qint64 processId,
                                            qint64 stepId) -> std::optional<ActivityInstance> {
        // The queue is asked each time the maker is used, not when it is built, so a process whose
        // creation has left the queue in between gets no instance.
        if (!offline::OfflineQueue(offline::kCreationBox).get(MapKey(processId))) {
            qCInfo(lcData) << "No activity instance made on the device for process" << processId
                           << ": it is on the server already";
            return std::nullopt;
        }
        return make(activityId, metricId, processId, stepId);
    };
}

QList<ValueMap> ActivityService::getActivityInstanceCreations()
{
    QList<ValueMap> out;
    for (const auto &[key, value] :
         offline::OfflineQueue(offline::kActivityInstanceCreationBox).entries()) {
        if (value.isMap())
            out.append(value.toMap());
        else
            qCWarning(lcData) << "Activity instance creation" << key.toString()
                              << "is not a map; left out";
    }
    return out;
}

QMap<qint64, ActivityInstance> ActivityService::groupData(const ActivityInstanceBox &instances)
{
    QMap<qint64, ActivityInstance> out;
    // Inserting replaces the earlier value, and all instances without a track id share the key -1,
    // so only the last of them remains.
    for (const ActivityInstance &instance : instances.getAll().values())
        out.insert(instance.trackId.value_or(-1), instance);
    return out;
}

} // namespace tarvik
