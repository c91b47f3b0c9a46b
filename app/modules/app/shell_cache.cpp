/*
 * Reads and writes single entries of the cache box and tells whether process work is queued. Box
 * access goes through openBox, which yields a box only when the layout knows its name and the
 * store has it open. Cache reads answer with nothing when the box is missing, while writes log it
 * and do nothing.
 */
#include "modules/app/shell_cache.h"

#include "core/log.h"
#include "database/box.h"
#include "database/store.h"
#include "storages/store_layout.h"

namespace tarvik {

namespace {

const QString kCache = QStringLiteral("cache");

Box *openBox(Store &store, const QString &name)
{
    const BoxLayoutEntry *entry = storeBox(name);
    if (!entry || !store.isOpen(name))
        return nullptr;
    return &store.box(name, entry->kind);
}

std::optional<Value> cacheValue(Store &store, const QString &key)
{
    Box *cache = openBox(store, kCache);
    return cache ? cache->find(MapKey(key)) : std::nullopt;
}

Box *openCache(Store &store, const QString &key)
{
    Box *cache = openBox(store, kCache);
    if (!cache)
        qCWarning(lcStore) << "The cache box is not open:" << key << "not written";
    return cache;
}

} // namespace

namespace shell_cache {

bool contains(Store &store, const QString &key)
{
    const std::optional<Value> v = cacheValue(store, key);
    return v && !v->isNull();
}

QString text(Store &store, const QString &key)
{
    const std::optional<Value> v = cacheValue(store, key);
    return v && v->isText() ? v->toText() : QString();
}

std::optional<qint64> integer(Store &store, const QString &key)
{
    const std::optional<Value> v = cacheValue(store, key);
    // No conversion between kinds: the text "42" reads as none here, just as the integer 42 reads
    // as empty in text.
    if (v && v->isInt())
        return v->toInt();
    return std::nullopt;
}

void write(Store &store, const QString &key, const Value &value)
{
    // Not awaited: the write reports take over the put, so the caller does not learn its outcome.
    if (Box *cache = openCache(store, key))
        store.writeReports().detach(cache->put(MapKey(key), value), kCache, QStringLiteral("put"));
}

void remove(Store &store, const QString &key)
{
    if (Box *cache = openCache(store, key))
        store.writeReports().detach(cache->deleteKey(MapKey(key)), kCache,
                                    QStringLiteral("delete"));
}

} // namespace shell_cache

bool isEmptyDataProcessToSync(Store &store)
{
    // One entry in one open queue is enough for false; ShellSync::syncTasks then puts off the
    // dependent replays until the process replay ends.
    for (const char *name : {"processCreation", "processData", "processAction"}) {
        Box *box = openBox(store, QString::fromLatin1(name));
        if (!box) {
            qCWarning(lcStore) << "Queue box not open, counted as empty:" << name;
            continue;
        }
        if (!box->isEmpty())
            return false;
    }
    return true;
}

} // namespace tarvik
