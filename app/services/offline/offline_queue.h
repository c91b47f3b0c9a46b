#pragma once

// Access to one untyped queue box of the local store, whose entries are text-keyed maps.

#include "core/value.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tarvik::offline {

class OfflineQueue
{
public:
    explicit OfflineQueue(const char *boxName) : m_name(QString::fromLatin1(boxName)) { }

    std::optional<ValueMap> get(const MapKey &key) const;
    // Every entry in key order.
    QList<std::pair<MapKey, Value>> entries() const;
    bool isEmpty() const;
    // Each write is complete when it returns: the entry is in the file (on stable storage, for
    // the boxes of the user's work). A failure throws StoreIoError at the caller, and the box
    // keeps what it held.
    void put(MapKey key, ValueMap entry);
    void remove(MapKey key);
    // Removes each sent entry that is still stored as it was sent; an entry replaced meanwhile
    // stays, and so does everything queued after the snapshot was read.
    void removeSent(const QList<std::pair<MapKey, Value>> &sent);

private:
    QString m_name;
};

// One value under a key of the general cache; writes as above.
Value cacheValue(const char *key);
void putCacheValue(const char *key, Value value);
void removeCacheValue(const char *key);

} // namespace tarvik::offline
