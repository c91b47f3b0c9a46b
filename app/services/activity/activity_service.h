#pragma once

// Activity instances made on the device while the server cannot be reached, for the processes
// created offline, and the link by which work queued under such an instance reaches the one the
// server made of it.
//
// An instance made on the device takes an id above the server's: the store keys ids up to 2^32 - 1
// and the server's are 32-bit signed, so ids from 2^31 on are the device's own, and an instance
// the server pushes later never lands on one still waiting to be created. Its number is what the
// user reads and follows the stored numbers.

#include "models/activity/activity.h"

#include <QList>
#include <QMap>

#include <functional>
#include <optional>

namespace tarvik {

class ActivityBox;
class ActivityInstanceBox;

// Activity id, routine element id (may be absent), process id, step id.
using OfflineInstanceMaker = std::function<std::optional<ActivityInstance>(
        qint64, std::optional<qint64>, qint64, qint64)>;

class ActivityService
{
public:
    static constexpr qint64 kFirstLocalInstanceId = qint64(1) << 31;
    static constexpr qint64 kLocalStep = 100;

    static bool isLocalInstanceId(qint64 id) { return id >= kFirstLocalInstanceId; }

    // The new instance, its creation kept in "activityInstanceCreation" under its id (written to
    // the file when it returns; throws StoreIoError when it cannot be). None, and nothing
    // written, when the activity is not stored. The caller stores the instance itself.
    static std::optional<ActivityInstance>
    createActivityInstance(const ActivityBox &activities, const ActivityInstanceBox &instances,
                           qint64 activityId, std::optional<qint64> metricId, qint64 processId,
                           qint64 stepId);
    // createActivityInstance over the activities of `instances`' store, for the process creation.
    static OfflineInstanceMaker offlineMaker(const ActivityInstanceBox &instances);
    // The same for a process saved while offline: only a process whose creation is still queued
    // takes one, since that creation's answer is what names the server's instance. A process
    // already on the server would keep the instance local for good.
    static OfflineInstanceMaker offlineMakerForSave(const ActivityInstanceBox &instances);

    // The queued creations in key order; entries that are not maps are left out.
    static QList<ValueMap> getActivityInstanceCreations();

    // Every stored instance by its track id (-1 without one); a later one in key order wins.
    static QMap<qint64, ActivityInstance> groupData(const ActivityInstanceBox &instances);

    // Server copies about to replace stored instances, each keeping the stored one's link to the
    // device's id it was made under (a server copy names only itself): work queued under that id
    // finds it through groupData.
    static QList<ActivityInstance> keepingTrackIds(const ActivityInstanceBox &instances,
                                                   QList<ActivityInstance> incoming);

    // The id and number the next instance made on the device takes.
    struct LocalIdentity
    {
        qint64 id = kFirstLocalInstanceId;
        QString number;
    };
    static LocalIdentity nextLocalIdentity(const QList<ActivityInstance> &stored);
};

} // namespace tarvik
