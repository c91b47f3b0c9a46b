#pragma once

// Photos of readings taken during an activity capture while offline (box "relevesImageData"),
// indexed under "relevesImageConfig" of the general cache so the capture shows them offline.
// The one replay sends them (`addReadingImageQueue`), each once its activity instance is on the
// server, and takes each sent photo out of the index.

#include "core/clock.h"
#include "core/value.h"
#include "models/activity/survey.h"

#include <QString>

namespace tarvik {

class ActivityInstanceBox;
class ApiClient;

class ProcessRelevesService
{
public:
    // The reading's image configuration. Throws std::invalid_argument, before anything is
    // stored, when the reading's value is neither absent nor an integer.
    static ValueMap saveImageToLocal(qint64 activityInstanceId, qint64 activityId,
                                     qint64 equipmentId, const QString &photoPath,
                                     qint64 activityEquipmentId, const ValueMap &payload,
                                     const Survey &reading, const Clock &clock);
    static void deleteImageLocal(qint64 valueId, qint64 readingId, qint64 equipmentId,
                                 qint64 activityId);
};

namespace offline {

class OfflineReplay;

// After the process work (up to 40), which makes the activity instances the photos name, and
// after the equipment readings.
inline constexpr int kReadingImageOrder = 46;

// Adds the queue "relevesImageData" to the replay; it sends through `api` and reads the instances
// in `instances`, which must outlive it.
void addReadingImageQueue(OfflineReplay &replay, ApiClient &api, ActivityInstanceBox &instances);

} // namespace offline

} // namespace tarvik
