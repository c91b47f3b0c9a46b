#pragma once

// The one place that says how the offline queues are named and keyed. The code that queues work
// and the replay that sends it both build their keys here, so the two never drift apart.

#include "core/clock.h"

#include <QString>

#include <optional>

namespace tarvik::offline {

// Queue boxes.
inline constexpr const char *kCreationBox = "processCreation";
inline constexpr const char *kDataBox = "processData";
inline constexpr const char *kActionBox = "processAction";
inline constexpr const char *kFileBox = "processFileData";
inline constexpr const char *kSignatureBox = "processSignatureData";
inline constexpr const char *kRoutineImageBox = "processGammeImageData";
inline constexpr const char *kReadingImageBox = "relevesImageData";
// Activity instances created offline inside processes, by local instance id.
inline constexpr const char *kActivityInstanceCreationBox = "activityInstanceCreation";
// The general cache and the keys the queues use in it.
inline constexpr const char *kCacheBox = "cache";
inline constexpr const char *kAssignmentsCacheKey = "assignWorkflow";
inline constexpr const char *kRisksCacheKey = "risk";
inline constexpr const char *kReadingImagesCacheKey = "relevesImageConfig";

// A process created offline: its local id (an integer key).
inline qint64 creationKey(qint64 localProcessId)
{
    return localProcessId;
}

// The field of a queued creation that names it across every device: the local id is only this
// device's, and other devices reuse it. A server that keeps it can tell a creation sent again,
// after its answer was lost, from a new one.
inline constexpr const char *kCreationKeyField = "creationKey";
// A new random key (a version 4 UUID).
QString newCreationKey();

// A process's update body: its process id, or the local id of a process created offline. One
// entry per process: the later body holds the whole value map and every change since the last
// save that reached the server.
inline qint64 dataKey(qint64 processId)
{
    return processId;
}

// "2500-40-validated", or "2500-40-p7-validated" for one tab of a multi-tab step.
QString validationKey(qint64 processId, qint64 stepId, const std::optional<QString> &tabId);

// "2500-31-<local file id>"; a file already on the server uses its own id.
QString fileKey(qint64 processId, qint64 elementId, qint64 fileId);

// Element and step-validation signatures have their own key spaces, and each tab of a multi-tab
// step its own key: "2500-element-31", "2500-element-31-p7", "2500-step-40", "2500-step-40-p7".
QString elementSignatureKey(qint64 processId, qint64 elementId,
                            const std::optional<QString> &tabId);
QString stepSignatureKey(qint64 processId, qint64 stepId, const std::optional<QString> &tabId);

enum class SignatureKind { element, step };
// The kind a signature key names; none for a key made by neither of the two above.
std::optional<SignatureKind> signatureKindOf(const QString &key);

// "2500-31-<local id>": also the image's local id in the routine row.
QString routineImageKey(qint64 processId, qint64 elementId, qint64 localId);

// The reading's value id as text.
QString readingImageKey(qint64 valueId);

// "2500-31".
QString assignmentKey(qint64 processId, qint64 elementId);

// Local ids from a millisecond clock, never the same twice in one run: two ids asked in the same
// millisecond differ by one.
qint64 nextLocalId(const Clock &clock);
// The same in microseconds, for queued risks.
qint64 nextLocalMicroId(const Clock &clock);

} // namespace tarvik::offline
