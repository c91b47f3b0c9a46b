#pragma once

// Reading updates of activity captures made while the server could not be reached: one body per
// process and equipment under "activityCaptureCache" of the general cache, the later body of a
// pair replacing the earlier (each holds every reading of the equipment). The one replay sends
// them (`addActivityCaptureQueue`) after the process work that creates their processes and
// activity instances, and before the readings' photos.

#include "core/value.h"
#include "services/offline/replay_queue.h"

#include <functional>
#include <optional>

namespace tarvik {
class ActivityInstanceBox;
class ApiClient;
class ProcessBox;
} // namespace tarvik

namespace tarvik::offline {

class OfflineReplay;

inline constexpr const char *kActivityCaptureCacheKey = "activityCaptureCache";
inline const QString kActivityCaptureQueue = QStringLiteral("cache/activityCaptureCache");
// After the process work (up to 40), before the readings' photos (46): a photo's server value
// comes after the bodies that name the reading.
inline constexpr int kActivityCaptureOrder = 45;

// "815-2204"; an absent id is written "null".
QString captureCacheKey(std::optional<qint64> processId, std::optional<qint64> equipmentId);

// Stores `body` under its key, replacing the one there; complete when it returns (throws
// StoreIoError when it cannot be written, and the cache keeps what it held).
void keepCaptureBody(const QString &key, ValueMap body);
// Every body waiting, by key.
ValueMap keptCaptureBodies();

// The body as the server must get it: an activity instance or a process made on the device and
// since created on the server named by the server's id (`instancesByTrackId` and
// `processesByTrackId` map a device id to what the server made of it), and the readings whose
// photo still waits on the device left out (`queuedPhotos`: reading id to the photo's local id as
// text), so that no local photo id ever reaches the server.
ValueMap captureBodyForServer(const ValueMap &body, const QMap<qint64, qint64> &instancesByTrackId,
                              const QMap<qint64, qint64> &processesByTrackId,
                              const QMultiMap<qint64, QString> &queuedPhotos);

struct CaptureReplayNotes
{
    // A body the server took, as sent, and its answer ("completed" among others).
    std::function<void(const ValueMap &body, const ValueMap &answer)> sent;
};

// Adds the queue to the replay; it sends through `api`, reads the boxes (which must outlive it)
// and tells `notes` what the server took.
void addActivityCaptureQueue(OfflineReplay &replay, ApiClient &api, ProcessBox &processes,
                             ActivityInstanceBox &instances, CaptureReplayNotes notes = {});

// What is left of a capture's offline work for the session's user once the replay has run: the
// bodies and the readings' photos, refused ones included.
struct CaptureReplayLeft
{
    int bodies = 0;
    int photos = 0;
    bool ran = false;

    int total() const { return bodies + photos; }
};
QCoro::Task<CaptureReplayLeft> replayActivityCapture(OfflineReplay &replay);

} // namespace tarvik::offline
