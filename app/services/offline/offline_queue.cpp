/*
 * Each call opens the box by name again, so a queue object holds nothing but that name. Writes go
 * through finishNow before returning, which keeps later reads in step with them. A sender reads
 * entries(), sends them, then hands the same pairs to removeSent.
 */
#include "services/offline/offline_queue.h"

#include "core/async.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/abstract_box.h"

namespace tarvik::offline {

namespace {

Box &openBox(const QString &name)
{
    return boxStore().box(name, BoxKind::untyped());
}

} // namespace

// A value that is not a map reads as missing here, though entries() still lists it.
std::optional<ValueMap> OfflineQueue::get(const MapKey &key) const
{
    const std::optional<Value> v = openBox(m_name).find(key);
    if (!v || !v->isMap())
        return std::nullopt;
    return v->toMap();
}

QList<std::pair<MapKey, Value>> OfflineQueue::entries() const
{
    Box &box = openBox(m_name);
    QList<std::pair<MapKey, Value>> out;
    for (const MapKey &k : box.keys())
        out.append({k, box.get(k)});
    return out;
}

bool OfflineQueue::isEmpty() const
{
    return openBox(m_name).isEmpty();
}

void OfflineQueue::put(MapKey key, ValueMap entry)
{
    finishNow(openBox(m_name).put(std::move(key), Value(std::move(entry))));
}

void OfflineQueue::remove(MapKey key)
{
    finishNow(openBox(m_name).deleteKey(std::move(key)));
}

// Values are compared, not just keys: if body A was sent under 2500 and body B has replaced it
// since, B differs and stays queued for the next replay.
void OfflineQueue::removeSent(const QList<std::pair<MapKey, Value>> &sent)
{
    Box &box = openBox(m_name);
    QList<MapKey> gone;
    for (const auto &[key, value] : sent) {
        const std::optional<Value> now = box.find(key);
        if (now && *now == value)
            gone.append(key);
    }
    if (!gone.isEmpty())
        finishNow(box.deleteAll(std::move(gone)));
}

Value cacheValue(const char *key)
{
    return openBox(QString::fromLatin1(kCacheBox)).get(MapKey(key));
}

void putCacheValue(const char *key, Value value)
{
    const QString name = QString::fromLatin1(kCacheBox);
    finishNow(openBox(name).put(MapKey(key), std::move(value)));
}

void removeCacheValue(const char *key)
{
    const QString name = QString::fromLatin1(kCacheBox);
    finishNow(openBox(name).deleteKey(MapKey(key)));
}

} // namespace tarvik::offline
