#include "repositories/activity_store_writes.h"

#include "core/log.h"
#include "storages/activity_boxes.h"

#include <QDebug>

namespace tarvik {

namespace {

void write(const Activity &activity, bool onlyWhenAbsent)
{
    try {
        ActivityBox &box = ActivityBox::instance();
        const MapKey key(activity.id);
        if (onlyWhenAbsent && box.get(key))
            return;
        box.put(key, activity);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Could not store activity" << activity.id << ":" << e.what();
    }
}

} // namespace

void storeActivity(const Activity &activity)
{
    write(activity, false);
}

void storeActivityIfAbsent(const Activity &activity)
{
    write(activity, true);
}

} // namespace tarvik
