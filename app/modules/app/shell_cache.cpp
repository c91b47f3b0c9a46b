#include "modules/app/shell_cache.h"

#include "core/log.h"
#include "database/box.h"
#include "database/store.h"
#include "storages/abstract_box.h"
#include "storages/store_layout.h"

namespace tarvik {

namespace {

const QString kCache = QStringLiteral("cache");

Box *openBox(const QString &name)
{
    const BoxLayoutEntry *entry = storeBox(name);
    if (!entry || !boxStore().isOpen(name))
        return nullptr;
    return &boxStore().box(name, entry->kind);
}

std::optional<Value> cacheValue(const QString &key)
{
    Box *cache = openBox(kCache);
    return cache ? cache->find(MapKey(key)) : std::nullopt;
}

Box *openCache(const QString &key)
{
    Box *cache = openBox(kCache);
    if (!cache)
        qCWarning(lcStore) << "The cache box is not open:" << key << "not written";
    return cache;
}

} // namespace

namespace shell_cache {

bool contains(const QString &key)
{
    const std::optional<Value> v = cacheValue(key);
    return v && !v->isNull();
}

QString text(const QString &key)
{
    const std::optional<Value> v = cacheValue(key);
    return v && v->isText() ? v->toText() : QString();
}

std::optional<qint64> integer(const QString &key)
{
    const std::optional<Value> v = cacheValue(key);
    if (v && v->isInt())
        return v->toInt();
    return std::nullopt;
}

void write(const QString &key, const Value &value)
{
    if (Box *cache = openCache(key))
        boxStore().writeReports().detach(cache->put(MapKey(key), value), kCache,
                                         QStringLiteral("put"));
}

void remove(const QString &key)
{
    if (Box *cache = openCache(key))
        boxStore().writeReports().detach(cache->deleteKey(MapKey(key)), kCache,
                                         QStringLiteral("delete"));
}

} // namespace shell_cache

bool isEmptyDataProcessToSync()
{
    for (const char *name : {"processCreation", "processData", "processAction"}) {
        Box *box = openBox(QString::fromLatin1(name));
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
