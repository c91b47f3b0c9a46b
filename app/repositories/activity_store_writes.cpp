#include "repositories/activity_store_writes.h"

#include "core/async.h"
#include "database/store.h"

#include <QDebug>

namespace tarvik {

namespace {

const QString kActivityBox = QStringLiteral("activity");

void write(const Activity &activity, bool onlyWhenAbsent)
{
    try {
        Box &box = Store::shared().recordBox<Activity>(kActivityBox);
        const MapKey key(activity.id);
        if (onlyWhenAbsent && box.containsKey(key))
            return;
        startDetached(box.put(key, Value::fromRecord(activity)), "storing an activity");
    } catch (const std::exception &e) {
        qWarning() << "Could not store activity" << activity.id << ":" << e.what();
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
