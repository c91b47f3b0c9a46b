#pragma once

// The routine type editor's offline side: the queue of routine types changed or created while
// the server could not be reached (box "gammeTypeData"), the pictures whose upload failed (box
// "gammeTypeImageData") and the replay that sends them once the server answers again.
//
// A queued routine type that the server already knows goes back as an update of that id; one
// created on the device goes as a creation, and the id the server gives it replaces the local
// one wherever the queue still names it. Pictures are uploaded before their routine type, and
// each uploaded one is written back into the queued entry at once, so a replay cut short
// never uploads it again. One replay runs at a time; a second request waits for it.

#include "core/async.h"
#include "models/routine/gamme.h"

#include <QCoro/QCoroTask>

#include <QHash>

#include <optional>

namespace tarvik {

class Clock;
class GammeRepository;

// What a replay did.
struct GammeTypeSyncResult
{
    // The routine types the server took, by the id they were queued under: for a creation the
    // server's routine type (its own id), for an update the one sent.
    QHash<qint64, GammeType> sent;
    // Entries the server refused (kept for the next replay), unreadable entries included.
    int refused = 0;
    // The replay stopped because the server could not be reached; the rest stays queued.
    bool offline = false;
};

class GammeTypeService
{
public:
    static constexpr const char *kImageBox = "gammeTypeImageData";
    // Cache key of the ids of the routine types made on the device and not yet created.
    static constexpr const char *kLocalIdsKey = "gammeTypeLocalIds";

    // Both must outlive the service.
    GammeTypeService(GammeRepository &gammes, const Clock &clock);

    // Queues the routine type under `gammeTypeId`; a later change replaces the entry. Gives the
    // routine type back.
    GammeType updatedGammeType(qint64 gammeTypeId, const GammeType &type);
    // Keeps the picked file in the picture store: {"id": local key "<type id>-<ms>", "path"}.
    // Throws when the file cannot be read.
    ValueMap saveImageToLocal(const QString &filePath, qint64 gammeTypeId);
    // A new routine type made on the device and queued as a creation; none when the routine
    // model is not in the local store.
    std::optional<GammeType> addGammeTypeToLocal(const QString &libelle, qint64 gammeModeleId);
    // True when the id names a routine type made on the device and not yet created.
    static bool isLocal(qint64 gammeTypeId);
    static bool hasStoredImage(const QString &key);

    QCoro::Task<GammeTypeSyncResult> syncGammeType();

private:
    enum class Sent { done, refused, offline };
    QCoro::Task<Sent> uploadPictures(const MapKey &key, GammeType &type);
    QCoro::Task<Sent> replayOne(const MapKey &key, GammeType type, GammeTypeSyncResult &result);

    GammeRepository &m_gammes;
    const Clock &m_clock;
    AsyncLock m_replay;
};

} // namespace tarvik
