#include "storages/activity_boxes.h"

namespace tarvik {

QCoro::Task<void> ActivityInstanceBox::clearKeeping(QSet<qint64> kept)
{
    // The box class may be a temporary: only the store's box is used past the first suspension.
    Box &open = box();
    QList<MapKey> drop;
    bool keeps = false;
    for (const MapKey &key : open.keys()) {
        if (key.isInt() && kept.contains(key.toInt()))
            keeps = true;
        else
            drop.append(key);
    }
    // Nothing to keep: the file is emptied too.
    if (!keeps) {
        co_await open.clear();
        co_return;
    }
    co_await open.deleteAll(std::move(drop));
}

} // namespace tarvik
