#pragma once

// `ActivityCaptureBloc`: the capture ("relevé") of the readings of one activity run, held for the
// whole application. It loads the equipments and readings of the run (from the device when the
// server cannot be reached), sends each changed reading, keeps a change made offline for the
// replay, and marks equipments validated or completed. The process screens empty it when they
// open a process and link the non-conform readings of the equipment in hand to a follow-up
// process created from them.
//
// The handlers live in several files, one block each: loading, resets and links
// (activity_capture_bloc.cpp), reading updates and history (activity_capture_update.cpp),
// attachments (registerAttachmentHandlers) and the offline replay (registerSyncHandlers).

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/activity/activity.h"
#include "models/activity/graphical.h"
#include "models/equipment/equipment.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarvik {

class ActivityBox;
class ActivityCaptureBox;
class ActivityCaptureRepository;
class ActivityInstanceBox;
class ActivityInstanceRepository;
class ApiError;
class AssetRepository;
class Clock;
class FichierRepository;
namespace offline {
class OfflineReplay;
}
class LogRepository;

// Why the last `error` came: a screen words its notice from it.
enum class CaptureFailure {
    none,
    offline, // the server could not be reached and the work cannot wait on the device
    server, // the server refused or failed
    unexpected, // an answer of another shape, or no run loaded yet
};

struct ActivityCaptureState
{
    // Every equipment of every activity, for offline use.
    std::optional<ActivityCapture> capture;
    // The capture of the run in hand: its equipments and display conditions.
    std::optional<ActivityCapture> data;
    // The readings of the equipment in hand, in display order.
    QList<Survey> surveys;
    std::optional<Graphical> graphical;
    std::optional<Equipment> equipment;
    int progress = 0;
    // Values typed during the capture: process id to (reading id to value); without a process,
    // reading id to value.
    QMap<qint64, Value> surveyValues;
    StatusEnum status = StatusEnum::unknown;
    std::optional<qint64> processId;
    // The non-conform readings of the last update.
    QList<ValueMap> objectActivityValues;
    // Meaningful while `status` is `error`.
    CaptureFailure failure = CaptureFailure::none;
    // Counts errors, so that two in a row are two changes a screen hears.
    int failures = 0;

    // The state with the display conditions of `data` judged against the readings' values.
    ActivityCaptureState mappingConditions() const;

    // The equipment in hand takes no part.
    friend bool operator==(const ActivityCaptureState &a, const ActivityCaptureState &b)
    {
        return a.status == b.status && a.data == b.data && a.surveys == b.surveys
                && a.graphical == b.graphical && a.progress == b.progress
                && a.processId == b.processId && a.surveyValues == b.surveyValues
                && a.capture == b.capture && a.objectActivityValues == b.objectActivityValues
                && a.failure == b.failure && a.failures == b.failures;
    }
};

// ---- Loading, progress, resets and links (activity_capture_bloc.cpp) ----

// Every equipment of every activity, from the device when it holds them.
struct ActivityCaptureGetAllEvent
{ };
// The capture of a run; the run becomes the one in hand.
struct ActivityCaptureGetEvent
{
    ActivityInstance activityInstance;
};
// The readings of an equipment of the run in hand; `previousCompleted` marks the equipment shown
// before completed and validated.
struct ActivityCaptureSurveysGetEvent
{
    Equipment equipment;
    std::optional<qint64> processId;
    std::optional<bool> previousCompleted;
};
// Asks the server for the progress of a run (the run in hand without an id).
struct ActivityCaptureCalculateEvent
{
    std::optional<qint64> activityInstanceId;
};
struct ActivityCaptureSurveyValidatedEvent
{
    Equipment equipment;
    bool validated = false;
};
// The equipment in hand was completed by the last update.
struct ActivityCaptureSurveyCompletedEvent
{
    bool completed = true;
};
// Forgets the values kept for processes.
struct ActivityCaptureSurveysResetEvent
{ };
// Empties the capture; the values kept for processes and the equipment in hand stay.
struct ActivityCaptureResetEvent
{ };
// The same, the equipment in hand dropped too.
struct ActivityCaptureEquipmentResetEvent
{ };
// Back to the initial state with nothing kept: the signed-in user changed or signed out.
struct ActivityCaptureUserResetEvent
{ };
struct ActivityCaptureSurveysLinkProcessEvent
{
    qint64 processId = 0;
};

// ---- Reading updates, observations and history (activity_capture_update.cpp) ----

struct ActivityCaptureSurveyChangeEvent
{
    qint64 surveyId = 0;
    Value value;
    std::optional<qint64> processId;
    std::optional<qint64> stepId;
};
// Sends every reading of the equipment in hand again, while the status is `changed`.
struct ActivityCaptureSurveyUpdateEvent
{
    std::optional<qint64> processId;
};
struct ActivityCaptureSurveyGetObservationEvent
{
    qint64 surveyId = 0;
};
// Kept with the reading; it travels with the reading's next update.
struct ActivityCaptureSurveyChangeObservationEvent
{
    qint64 surveyId = 0;
    QString description;
};
struct ActivityCaptureSurveyDeleteHistoryEvent
{
    // The sending view: the deletion is written to the form's log only while it is shown.
    QPointer<const QObject> context;
    QString surveyName;
    qint64 surveyType = 0;
    SurveyHistory history;
    qint64 activityInstanceId = 0;
    std::optional<Equipment> equipment;
    std::optional<qint64> processId;
    // Writes the log lines into the open process form; none outside a form.
    std::function<void(const QStringList &)> formLog;
};

// ---- Attachments (registerAttachmentHandlers) ----

// `signature`: {"signature": PNG data URL, "photo": the same, optional}.
struct ActivityCaptureUploadSignatureEvent
{
    qint64 surveyId = 0;
    ValueMap signature;
    std::optional<qint64> processId{};
    std::optional<qint64> stepId{};
};
// `file`: the local path, which the values kept for the process hold while capturing.
struct ActivityCaptureUploadFileEvent
{
    qint64 surveyId = 0;
    QString file;
    std::optional<qint64> processId{};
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
    std::optional<qint64> processId{};
    std::optional<qint64> stepId{};
};
struct ActivityCaptureDeletePhotoEvent
{
    Survey survey;
    qint64 activityInstanceId = 0;
};

// ---- Offline cache replay (registerSyncHandlers) ----

// Sends the capture's work kept on the device, once the process work is on the server.
struct ActivityCaptureSyncEvent
{ };

// What the holder works with; everything must outlive it.
struct ActivityCaptureDeps
{
    ActivityCaptureRepository &captures;
    ActivityInstanceRepository &instances;
    AssetRepository &assets;
    FichierRepository &files;
    LogRepository &logs;
    ActivityCaptureBox &captureBox;
    ActivityBox &activities;
    ActivityInstanceBox &instanceBox;
    const Clock &clock;
};

class ActivityCaptureBloc : public StateHolder<ActivityCaptureState>
{
public:
    explicit ActivityCaptureBloc(ActivityCaptureDeps deps);

    // The run whose capture is in hand; none before one is loaded.
    void setActivityInstance(std::optional<ActivityInstance> instance);
    const std::optional<ActivityInstance> &activityInstance() const { return m_activityInstance; }

    // ---- Offline cache replay ----
    // The one replay of the device's work, which sends the capture's; without it the capture's
    // replay ends in error. Must outlive the holder.
    void useOfflineReplay(offline::OfflineReplay &replay) { m_replay = &replay; }
    // A body kept offline that the server took (the replay tells): its equipment shows the
    // completion the server answered.
    void captureBodySent(const ValueMap &body, const ValueMap &answer);

protected:
    // ---- Shared by the handler files ----

    // (The pure rules, showSurveys among them, are in activity_capture_values.h.)
    // Follow-up readings hidden, then the values kept for `processId` applied again.
    QList<Survey> makeSurveys(const QList<Survey> &readings, std::optional<qint64> processId) const;
    // `data` with `equipment` completed and validated when `completed`.
    std::optional<ActivityCapture> updateActivityCapture(const std::optional<Equipment> &equipment,
                                                         std::optional<bool> completed) const;
    // Mirrors readings into the device's activity and run, so that they show offline.
    void updateLocalSurveys(const QList<Survey> &readings, bool recordPrevious);
    // The run in hand; throws std::logic_error before one was loaded.
    const ActivityInstance &instanceInHand() const;
    // The update body of `readings` of `equipment` without "processId" and "stepId"; throws
    // std::logic_error before a run was loaded.
    ValueMap toJson(const QList<Survey> &readings, const std::optional<Equipment> &equipment) const;
    // Sends `sent`, readings of the state `s` already published, and gives the state to publish,
    // built on the state current when the answer came; offline within a process the change is
    // kept for the replay. Throws nothing.
    QCoro::Task<ActivityCaptureState> updateSurvey(ActivityCaptureState s, QList<Survey> sent,
                                                   std::optional<qint64> processId,
                                                   std::optional<qint64> stepId);
    // Keeps an update body for the replay under "<process>-<equipment>"; a later body of the
    // same process and equipment replaces it. Throws when the store cannot be written.
    QCoro::Task<void> cacheUpdateBody(std::optional<qint64> processId,
                                      std::optional<qint64> equipmentId, ValueMap body);
    // `s` with status `error` and the failure counted.
    static ActivityCaptureState failed(ActivityCaptureState s, CaptureFailure failure);
    // The failure a caught exception stands for, logged with `what`.
    static CaptureFailure failureOf(const std::exception_ptr &error, const char *what);

    ActivityCaptureDeps m_deps;
    std::optional<ActivityInstance> m_activityInstance;

private:
    // ---- Loading, progress, resets and links ----
    QCoro::Task<void> onGetAll(const ActivityCaptureGetAllEvent &event);
    QCoro::Task<void> onGet(const ActivityCaptureGetEvent &event);
    QCoro::Task<void> onGetSurveys(const ActivityCaptureSurveysGetEvent &event);
    QCoro::Task<void> onCalculate(const ActivityCaptureCalculateEvent &event);
    QCoro::Task<void> onValidatedEquipment(const ActivityCaptureSurveyValidatedEvent &event);
    QCoro::Task<void> onSurveyCompleted(const ActivityCaptureSurveyCompletedEvent &event);
    QCoro::Task<void> onResetSurvey(const ActivityCaptureSurveysResetEvent &event);
    QCoro::Task<void> onLinkProcess(const ActivityCaptureSurveysLinkProcessEvent &event);
    QCoro::Task<void> onResetState(const ActivityCaptureResetEvent &event);
    QCoro::Task<void> onResetEquipmentState(const ActivityCaptureEquipmentResetEvent &event);
    QCoro::Task<void> onUserReset(const ActivityCaptureUserResetEvent &event);
    QList<Survey> storedSurveys(qint64 equipmentId) const;
    QList<Equipment> storedEquipments(const ActivityInstance &instance) const;
    void storeEquipmentIds(const ActivityInstance &instance, const ActivityCapture &capture);

    // ---- Reading updates, observations and history ----
    void registerUpdateHandlers();
    QCoro::Task<void> onChangeSurvey(const ActivityCaptureSurveyChangeEvent &event);
    QCoro::Task<void> onUpdateSurvey(const ActivityCaptureSurveyUpdateEvent &event);
    QCoro::Task<void> onGetObservation(const ActivityCaptureSurveyGetObservationEvent &event);
    QCoro::Task<void> onChangeObservation(const ActivityCaptureSurveyChangeObservationEvent &event);
    QCoro::Task<void> onDeleteHistory(const ActivityCaptureSurveyDeleteHistoryEvent &event);

    // ---- Attachments ----
    void registerAttachmentHandlers();
    QCoro::Task<void> onUploadSignature(const ActivityCaptureUploadSignatureEvent &event);
    QCoro::Task<void> onUploadFile(const ActivityCaptureUploadFileEvent &event);
    QCoro::Task<void> onUploadImageSurvey(const ActivityCaptureSurveyUploadImageEvent &event);
    QCoro::Task<void> onRemoveImageSurvey(const ActivityCaptureSurveyRemoveImageEvent &event);
    QCoro::Task<void> onUploadDrawingPhoto(const ActivityCaptureUploadPhotoEvent &event);
    QCoro::Task<void> onDeleteDrawingPhoto(const ActivityCaptureDeletePhotoEvent &event);

    // ---- Offline cache replay ----
    void registerSyncHandlers();
    QCoro::Task<void> onSyncActivityCapture(const ActivityCaptureSyncEvent &event);
    offline::OfflineReplay *m_replay = nullptr;

    // Counts user resets: a handler that resumes after one publishes nothing.
    quint64 m_generation = 0;
};

// The body of the link of non-conform readings to a process: {"activeInstanceId",
// "equipmentId", "processId", "captures": [{"objectValueId"}]}.
ValueMap linkProcessBody(const ActivityCaptureState &state,
                         const std::optional<ActivityInstance> &instance, qint64 processId);

} // namespace tarvik
