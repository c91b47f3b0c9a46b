/*
 * Puts activities into the box for the repositories, turning a failed write into a report.
 */
#include "repositories/activity_store_writes.h"

#include "storages/activity_boxes.h"

namespace tarvik {

namespace {

void write(ActivityBox &box, const Activity &activity, bool onlyWhenAbsent)
{
    try {
        // The lookup sits inside the try as well: if it throws, the error is reported and the
        // stored record is not replaced.
        const MapKey key(activity.id);
        if (onlyWhenAbsent && box.get(key))
            return;
        box.put(key, activity);
    } catch (const std::exception &e) {
        // Never fails the server call; the store's listeners hear of it.
        box.store().writeReports().report(ActivityBox::name(), QStringLiteral("put"), e);
    }
}

} // namespace

void storeActivity(ActivityBox &box, const Activity &activity)
{
    write(box, activity, false);
}

void storeActivityIfAbsent(ActivityBox &box, const Activity &activity)
{
    write(box, activity, true);
}

} // namespace tarvik
