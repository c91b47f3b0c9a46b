#pragma once

// The routine type editor's work kept on the device while the server cannot take it: the routine
// types changed or made on the device (box "gammeTypeData", the whole routine type under its id
// as text), the pictures picked meanwhile (box "gammeTypeImageData", under a local key that the
// routine type's cells name until the picture is on the server), and in the general cache the
// ids of the routine types made on the device with the creation record of each. The one replay
// sends them through the queues of gamme_type_queues.h.

#include "core/async.h"
#include "models/routine/gamme.h"

#include <QCoro/QCoroTask>

#include <QStringList>

#include <optional>

namespace tarvik {

class Clock;
class GammeModeleBox;
class GammeTypeBox;

class GammeTypeService
{
public:
    static constexpr const char *kImageBox = "gammeTypeImageData";
    // Cache key of the ids of the routine types made on the device and not yet created.
    static constexpr const char *kLocalIdsKey = "gammeTypeLocalIds";
    // Cache key of the creation records, by local id as text: {"creationKey"}, and once the
    // server took the creation {"serverId", "sent": fingerprint of what was sent}.
    static constexpr const char *kCreationsKey = "gammeTypeCreations";

    // All must outlive the service.
    GammeTypeService(GammeTypeBox &types, const GammeModeleBox &models, const Clock &clock);

    // Queues the routine type under `gammeTypeId`; a later change replaces the entry. Gives the
    // routine type back. Throws when the store cannot keep it.
    GammeType updatedGammeType(qint64 gammeTypeId, const GammeType &type);
    // Keeps the picked file in the picture store: {"id": local key "<type id>-<ms>", "path"}.
    // Throws when the file cannot be read.
    ValueMap saveImageToLocal(const QString &filePath, qint64 gammeTypeId);
    // A new routine type made on the device and queued as a creation, under `creationKey` when
    // given (the key of an online attempt whose answer was lost), else a new one; none when the
    // routine model is not in the local store.
    std::optional<GammeType> addGammeTypeToLocal(const QString &libelle, qint64 gammeModeleId,
                                                 const QString &creationKey = QString());
    // True when the id names a routine type made on the device and not yet created.
    static bool isLocal(qint64 gammeTypeId);
    static bool hasStoredImage(const QString &key);
    // The keys of the pictures still on the device that the routine type's cells name.
    static QStringList localPictures(const GammeType &type);
    // The routine type with the picture `key` replaced by the one on the server ({"id", "path"})
    // in its cells and pictures; none: the picture was given up and leaves them.
    static GammeType withPicture(GammeType type, const QString &key,
                                 const std::optional<ValueMap> &uploaded);

    static ValueMap creationRecord(qint64 localId);
    static QCoro::Task<void> putCreationRecord(qint64 localId, ValueMap record);
    static void forgetLocalId(qint64 localId);

    // Removes the queued routine type of that id from `types`; with `sent`, only while it is
    // stored as sent.
    static QCoro::Task<void> dropQueued(GammeTypeBox &types, MapKey key,
                                        std::optional<GammeType> sent = std::nullopt);

    // The editor's online writes and the replay's sends of routine types go one at a time: a
    // queued older version never reaches the server after a newer one.
    static AsyncLock &sendLock();

private:
    GammeTypeBox &m_types;
    const GammeModeleBox &m_models;
    const Clock &m_clock;
};

} // namespace tarvik
