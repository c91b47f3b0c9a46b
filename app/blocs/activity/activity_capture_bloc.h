#pragma once

// `ActivityCaptureBloc`: the capture ("relevé") of the readings of one activity run, held for the
// whole application. The process screens empty it when they open a process and link the
// non-conform readings of the equipment in hand to a follow-up process created from them.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/activity/activity.h"
#include "models/activity/graphical.h"
#include "models/equipment/equipment.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tarvik {

class ActivityCaptureRepository;
class ActivityInstanceRepository;
class AssetRepository;
class FichierRepository;
namespace offline {
class OfflineReplay;
}

struct ActivityCaptureState
{
    // Every equipment of every activity, for offline use.
    std::optional<ActivityCapture> capture;
    // The capture of the run in hand.
    std::optional<ActivityCapture> data;
    // The readings of the equipment in hand, in display order.
    QList<Survey> surveys;
    std::optional<Graphical> graphical;
    std::optional<Equipment> equipment;
    int progress = 0;
    // Values typed during the capture: process id to (reading id to value).
    QMap<qint64, Value> surveyValues;
    StatusEnum status = StatusEnum::unknown;
    std::optional<qint64> processId;
    // The non-conform readings of the last update.
    QList<ValueMap> objectActivityValues;

    // The equipment in hand takes no part.
    friend bool operator==(const ActivityCaptureState &a, const ActivityCaptureState &b)
    {
        return a.status == b.status && a.data == b.data && a.surveys == b.surveys
                && a.graphical == b.graphical && a.progress == b.progress
                && a.processId == b.processId && a.surveyValues == b.surveyValues
                && a.capture == b.capture && a.objectActivityValues == b.objectActivityValues;
    }
};

// Empties the capture; the values kept for processes and the equipment in hand stay.
struct ActivityCaptureResetEvent
{ };
// The same, the equipment in hand dropped too.
struct ActivityCaptureEquipmentResetEvent
{ };
struct ActivityCaptureSurveysLinkProcessEvent
{
    qint64 processId = 0;
};

// ---- attachments and the offline replay (activity_capture_files.cpp, activity_capture_sync.cpp)

// `signature`: {"signature": PNG data URL, "photo": the same, optional}.
struct ActivityCaptureUploadSignatureEvent
{
    qint64 surveyId = 0;
    ValueMap signature;
    std::optional<qint64> processId;
    std::optional<qint64> stepId;
};
// `file`: the local path; the reading keeps it as its value while capturing.
struct ActivityCaptureUploadFileEvent
{
    qint64 surveyId = 0;
    QString file;
    std::optional<qint64> processId;
};
// A picture added to, or taken off, the observation of a reading.
struct ActivityCaptureSurveyUploadImageEvent
{
    qint64 surveyId = 0;
    QString file;
};
struct ActivityCaptureSurveyRemoveImageEvent
{
    qint64 surveyId = 0;
    qint64 pictureId = 0;
};
// A photo with drawn tracks (`drawing`: {"titre", "tracks", "description", "mergedFile"}); kept
// on the device while the server cannot be reached.
struct ActivityCaptureUploadPhotoEvent
{
    QString file;
    ValueMap drawing;
    Survey survey;
    qint64 activityInstanceId = 0;
    std::optional<qint64> processId;
    std::optional<qint64> stepId;
};
struct ActivityCaptureDeletePhotoEvent
{
    Survey survey;
    qint64 activityInstanceId = 0;
};
// Sends the capture's work kept on the device, once the process work is on the server.
struct ActivityCaptureSyncEvent
{ };

// ---- end of attachments and the offline replay

class ActivityCaptureBloc : public StateHolder<ActivityCaptureState>
{
public:
    // All must outlive the holder.
    ActivityCaptureBloc(ActivityCaptureRepository &captures, ActivityInstanceRepository &instances,
                        AssetRepository &assets, FichierRepository &files);

    // The run whose capture is in hand; none before one is loaded.
    void setActivityInstance(std::optional<ActivityInstance> instance);

    // ---- attachments and the offline replay
    // The one replay of the device's work, which sends the capture's; without it the capture's
    // replay ends in error. Must outlive the holder.
    void useOfflineReplay(offline::OfflineReplay &replay) { m_replay = &replay; }
    // A body kept offline that the server took (the replay tells): its equipment shows the
    // completion the server answered.
    void captureBodySent(const ValueMap &body, const ValueMap &answer);
    // ---- end of attachments and the offline replay

private:
    // ---- attachments and the offline replay
    void registerAttachmentHandlers();
    void registerSyncHandlers();
    QCoro::Task<void> onUploadSignature(const ActivityCaptureUploadSignatureEvent &event);
    QCoro::Task<void> onUploadFile(const ActivityCaptureUploadFileEvent &event);
    QCoro::Task<void> onUploadImageSurvey(const ActivityCaptureSurveyUploadImageEvent &event);
    QCoro::Task<void> onRemoveImageSurvey(const ActivityCaptureSurveyRemoveImageEvent &event);
    QCoro::Task<void> onUploadDrawingPhoto(const ActivityCaptureUploadPhotoEvent &event);
    QCoro::Task<void> onDeleteDrawingPhoto(const ActivityCaptureDeletePhotoEvent &event);
    QCoro::Task<void> onSyncActivityCapture(const ActivityCaptureSyncEvent &event);
    // Publishes the current state with `status`.
    void publishCaptureStatus(StatusEnum status);
    offline::OfflineReplay *m_replay = nullptr;
    // ---- end of attachments and the offline replay

    QCoro::Task<void> onLinkProcess(const ActivityCaptureSurveysLinkProcessEvent &event);
    QCoro::Task<void> onResetState(const ActivityCaptureResetEvent &event);
    QCoro::Task<void> onResetEquipmentState(const ActivityCaptureEquipmentResetEvent &event);

    ActivityCaptureRepository &m_captures;
    ActivityInstanceRepository &m_instances;
    AssetRepository &m_assets;
    FichierRepository &m_files;
    std::optional<ActivityInstance> m_activityInstance;
};

// The body of the link of non-conform readings to a process: {"activeInstanceId",
// "equipmentId", "processId", "captures": [{"objectValueId"}]}.
ValueMap linkProcessBody(const ActivityCaptureState &state,
                         const std::optional<ActivityInstance> &instance, qint64 processId);

} // namespace tarvik
