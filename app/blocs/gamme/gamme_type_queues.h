#pragma once

// The routine type editor's queues in the one replay: pictures picked offline, routine types
// made on the device, and changes of routine types (GammeTypeService keeps them).
//
// A picture upload names no routine type: the routine type's rows name the picture's id. So the
// pictures go first, and a routine type waits while one of its pictures is still on the device
// (kept or refused); its creation comes next, then the changes, the validity given offline
// included, under the server's id.

#include "core/value.h"

#include <functional>
#include <optional>

namespace tarvik {

class GammeRepository;
class GammeTypeBox;

namespace offline {
class OfflineReplay;
}

// What the replay tells the routine type editor, so that what it shows and writes next follows.
struct GammeTypeReplayNotes
{
    // A routine type made on the device has the server's id.
    std::function<void(qint64 local, qint64 server)> created;
    // A picture kept on the device is on the server ({"id", "path"}), or was given up (none).
    std::function<void(const QString &key, const std::optional<ValueMap> &uploaded)> picture;
    // A routine type made on the device was given up.
    std::function<void(qint64 local)> givenUp;
};

inline const QString kGammeTypePictureQueue = QStringLiteral("gammeTypeImageData");
inline const QString kGammeTypeCreationQueue = QStringLiteral("gammeTypeCreation");
inline const QString kGammeTypeUpdateQueue = QStringLiteral("gammeTypeData");

// Before the process queues (10 and up): routine types depend on no process, and a process's
// routine rows name only routine types the server listed, never one made on the device.
inline constexpr int kGammeTypePictureOrder = 5;
inline constexpr int kGammeTypeCreationOrder = 6;
inline constexpr int kGammeTypeUpdateOrder = 7;

// Adds the three queues; they send through `gammes` what `types` holds queued, both of which
// must outlive the replay.
void addGammeTypeQueues(offline::OfflineReplay &replay, GammeRepository &gammes,
                        GammeTypeBox &types, GammeTypeReplayNotes notes = {});

} // namespace tarvik
