/*
 * Keeps routine types and pictures on the device until the replay can send them, and holds the
 * helpers that read, rewrite and remove what is queued. A routine type made here is spread over
 * three places: its creation record and its entry in the id list, both in the general cache, and
 * the routine type itself in its box. The id list alone tells a creation from a change to a
 * routine type the server knows. Pictures are tied to a routine type only by the local key in its
 * cells, which withPicture later swaps for the server's id or takes out.
 */
#include "blocs/gamme/gamme_type_service.h"

#include "core/clock.h"
#include "services/offline/offline_files.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/routine_boxes.h"

#include <QFileInfo>

#include <stdexcept>

namespace tarvik {

namespace {

offline::OfflineQueue images()
{
    return offline::OfflineQueue(GammeTypeService::kImageBox);
}

// Entries that are not integers are skipped, so one odd value does not cost the rest of the list.
QList<qint64> localIds()
{
    QList<qint64> ids;
    const Value stored = offline::cacheValue(GammeTypeService::kLocalIdsKey);
    for (const Value &v : stored.toList()) {
        if (v.isInt())
            ids.append(v.toInt());
    }
    return ids;
}

void writeLocalIds(const QList<qint64> &ids)
{
    // No ids means no cache entry at all, rather than a stored empty list.
    if (ids.isEmpty()) {
        offline::removeCacheValue(GammeTypeService::kLocalIdsKey);
        return;
    }
    ValueList list;
    for (qint64 id : ids)
        list.append(id);
    offline::putCacheValue(GammeTypeService::kLocalIdsKey, std::move(list));
}

// putCreationRecord reads through offline::cacheValue but writes and deletes here, where it can
// await the outcome, so both must reach the same box.
Box &cacheBox()
{
    return boxStore().box(QString::fromLatin1(offline::kCacheBox), BoxKind::untyped());
}

// The box class's entries, for the operations it does not offer.
Box &typeBox(const GammeTypeBox &types)
{
    return types.store().box(GammeTypeBox::name(), GammeTypeBox::kind());
}

MapKey creationKeyOf(qint64 localId)
{
    return MapKey(QString::number(localId));
}

} // namespace

GammeTypeService::GammeTypeService(GammeTypeBox &types, const GammeModeleBox &models,
                                   const Clock &clock)
    : m_types(types), m_models(models), m_clock(clock)
{ }

// The entry goes under `gammeTypeId` whatever `type.id` says, so the caller must keep the two in
// step.
GammeType GammeTypeService::updatedGammeType(qint64 gammeTypeId, const GammeType &type)
{
    // The user's work: a write that fails must say so.
    finishNow(m_types.putAwaited(MapKey(QString::number(gammeTypeId)), type));
    return type;
}

ValueMap GammeTypeService::saveImageToLocal(const QString &filePath, qint64 gammeTypeId)
{
    // For routine type 42 at millisecond 1000 the key is "42-1000"; if that is taken, "42-1001".
    const QString prefix = QString::number(gammeTypeId) + u'-';
    qint64 ms = m_clock.nowMs();
    // Two pictures of one routine type within one millisecond keep keys of their own.
    while (images().get(MapKey(prefix + QString::number(ms))))
        ++ms;
    const QString key = prefix + QString::number(ms);
    // Read before anything is stored, so an unreadable file leaves no entry behind.
    const std::optional<QString> base64 = offline::fileToBase64(filePath);
    if (!base64)
        throw std::runtime_error("the picked picture cannot be read");
    const QString name = QFileInfo(filePath).fileName() + u'.' + offline::mimeSubtype(filePath);
    images().put(MapKey(key), ValueMap{{"id", key}, {"name", name}, {"image", *base64}});
    return ValueMap{{"id", key}, {"path", filePath}};
}

std::optional<GammeType> GammeTypeService::addGammeTypeToLocal(const QString &libelle,
                                                               qint64 gammeModeleId,
                                                               const QString &creationKey)
{
    // Checked before any write: an unknown model leaves no trace in the cache or the box.
    const std::optional<GammeModele> model = m_models.get(gammeModeleId);
    if (!model)
        return std::nullopt;
    GammeType type;
    type.id = m_clock.nowMs();
    // Two creations within one millisecond would share a queue entry.
    QList<qint64> ids = localIds();
    // An id must be free in both the list and the box: with 1000 listed and 1001 queued, the new
    // routine type gets 1002.
    while (ids.contains(type.id) || m_types.get(QString::number(type.id)))
        ++type.id;
    type.libelle = libelle;
    type.gammeModeleId = gammeModeleId;
    type.isArticle = model->isArticle;
    type.isDeconsignation = false;
    // Made once, before any attempt of the replay: every attempt names the same creation.
    const QString key = creationKey.isEmpty() ? offline::newCreationKey() : creationKey;
    // The record and the listed id come before the routine type. Were the routine type stored
    // first, a failure in between would leave an entry that isLocal denies, and it would pass for
    // a change to a routine type the server has.
    finishNow(putCreationRecord(type.id, ValueMap{{offline::kCreationKeyField, key}}));
    ids.append(type.id);
    writeLocalIds(ids);
    updatedGammeType(type.id, type);
    return type;
}

bool GammeTypeService::isLocal(qint64 gammeTypeId)
{
    return localIds().contains(gammeTypeId);
}

bool GammeTypeService::hasStoredImage(const QString &key)
{
    return !key.isEmpty()
            && boxStore()
                       .box(QString::fromLatin1(kImageBox), BoxKind::untyped())
                       .containsKey(MapKey(key));
}

// Any text cell counts if a kept picture has that text as its key, whatever the column. Each key
// comes out once, in the order first met.
QStringList GammeTypeService::localPictures(const GammeType &type)
{
    QStringList out;
    for (const ValueMap &row : type.rawData) {
        for (const auto &[column, cell] : row.entries()) {
            if (cell.isText() && !out.contains(cell.toText()) && hasStoredImage(cell.toText()))
                out.append(cell.toText());
        }
    }
    return out;
}

GammeType GammeTypeService::withPicture(GammeType type, const QString &key,
                                        const std::optional<ValueMap> &uploaded)
{
    const Value local(key);
    bool named = false;
    for (ValueMap &row : type.rawData) {
        // Goes by the keys and not the entries, because the body inserts into and removes from
        // this same row.
        for (const MapKey &column : row.keys()) {
            if (row.value(column) != local)
                continue;
            named = true;
            if (uploaded)
                row.insert(column, uploaded->value("id"));
            else
                row.remove(column);
        }
    }
    // The local entry is left out and the uploaded one appended, so the picture moves to the end:
    // A, local, B becomes A, B, server. A picture named only by a cell is added to the list as
    // well.
    QList<Value> pictures;
    for (const Value &image : type.arrImage.toList()) {
        if (image["id"] != local)
            pictures.append(image);
        else
            named = true;
    }
    if (!named)
        return type;
    if (uploaded)
        pictures.append(ValueMap{{"id", uploaded->value("id")}, {"path", uploaded->value("path")}});
    type.arrImage = TypedList<Value>(pictures);
    return type;
}

ValueMap GammeTypeService::creationRecord(qint64 localId)
{
    return offline::cacheValue(kCreationsKey)[creationKeyOf(localId)].toMap();
}

// All records share one cache value, so each call rewrites the whole map. An empty record removes
// the one for `localId`, and removing the last deletes the cache key. The record is taken by value
// because the coroutine can outlive the caller's copy.
QCoro::Task<void> GammeTypeService::putCreationRecord(qint64 localId, ValueMap record)
{
    ValueMap all = offline::cacheValue(kCreationsKey).toMap();
    if (record.isEmpty())
        all.remove(creationKeyOf(localId));
    else
        all.insert(creationKeyOf(localId), Value(std::move(record)));
    if (all.isEmpty()) {
        if (cacheBox().containsKey(MapKey(kCreationsKey)))
            co_await cacheBox().deleteKey(MapKey(kCreationsKey));
        co_return;
    }
    co_await cacheBox().put(MapKey(kCreationsKey), Value(std::move(all)));
}

void GammeTypeService::forgetLocalId(qint64 localId)
{
    QList<qint64> ids = localIds();
    if (ids.removeAll(localId) > 0)
        writeLocalIds(ids);
}

// With `sent`, guards a change made while the send was under way: if A was sent and the user has
// since stored B, B differs from A and stays queued.
QCoro::Task<void> GammeTypeService::dropQueued(GammeTypeBox &types, MapKey key,
                                               std::optional<GammeType> sent)
{
    if (!typeBox(types).containsKey(key))
        co_return;
    if (sent) {
        std::optional<GammeType> now;
        try {
            now = types.get(key);
        } catch (const BoxValueError &) {
            // An entry that no longer reads as a routine type cannot be shown to equal what was
            // sent, so it is kept.
            now.reset();
        }
        if (!now || !(*now == *sent))
            co_return;
    }
    co_await typeBox(types).deleteKey(std::move(key));
}

AsyncLock &GammeTypeService::sendLock()
{
    // One lock for the whole process, made at the first call; a lock per service would not hold
    // the editor and the replay apart.
    static AsyncLock lock;
    return lock;
}

} // namespace tarvik
