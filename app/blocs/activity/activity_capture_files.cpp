/*
 * Uploads and removes what is attached to a reading (signature, file, observation pictures, drawn
 * photo) and folds the outcome into the capture state. Each handler notes `m_generation`, waits
 * for the server and gives up if the count moved. It then builds on a fresh `state()`, since other
 * events may have changed the readings during the wait, and finds its reading again by id. A
 * signature goes on to the server through `updateSurvey`, while a file only marks the state
 * `changed`. Drawn photos alone fall back on the device through `ProcessRelevesService` when the
 * server cannot be reached.
 */
#include "blocs/activity/activity_capture_bloc.h"

#include "blocs/activity/activity_capture_values.h"
#include "blocs/activity/activity_log.h"
#include "config/api_client.h"
#include "repositories/asset_repository.h"
#include "repositories/fichier_repository.h"
#include "services/offline/offline_files.h"
#include "services/offline/process_releves_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace tarvik {

namespace {

// Position of the reading, or -1. Looked up after the wait, because a position found before it
// could point at another reading. Callers treat -1 differently: signatures and observation
// pictures end in error, files and drawn photos carry on.
qsizetype attachmentReadingAt(const QList<Survey> &readings, qint64 id)
{
    for (qsizetype i = 0; i < readings.size(); ++i) {
        if (readings[i].id == id)
            return i;
    }
    return -1;
}

// A PNG data URL written to `name` in `dir`, for its upload; the folder goes with the handler.
QString writeDataUrl(const QTemporaryDir &dir, const QString &dataUrl, const QString &name)
{
    // Text that decodes to no bytes is refused together with an unusable folder, so that no empty
    // image is uploaded.
    const QByteArray bytes = offline::base64ToBytes(dataUrl);
    if (!dir.isValid() || bytes.isEmpty())
        throw std::runtime_error("the drawn picture holds no image");
    const QString path = QDir(dir.path()).filePath(name);
    QFile file(path);
    // `write` gives the number of bytes taken, or -1, so a partial write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("the drawn picture could not be written");
    // `file` closes on return, which flushes its buffer before the caller uploads the path.
    return path;
}

// An id of 0 or less stands for no asset. The callers run this inside their `try`, so the throw
// ends in their error state and no such id reaches a reading.
qint64 uploadedId(const Asset &asset)
{
    if (asset.id <= 0)
        throw std::runtime_error("the server named no uploaded asset");
    return asset.id;
}

// The value a file or signature keeps while capturing: under the event's process, or directly
// by reading without one.
void keepValue(QMap<qint64, Value> &kept, std::optional<qint64> processId, qint64 surveyId,
               Value value)
{
    if (!processId) {
        kept.insert(surveyId, std::move(value));
        return;
    }
    // The inner map is copied out, changed and put back whole, so the other readings of the
    // process keep their values. Value 5 for reading 12 of process 7 gives {7: {12: 5}}; without a
    // process it gives {12: 5}.
    ValueMap ofProcess = kept.value(*processId).toMap();
    ofProcess.insert(MapKey(surveyId), std::move(value));
    kept.insert(*processId, Value(std::move(ofProcess)));
}

// Accepts an id held as a number or as text: 42 and "42" both give 42. Text that is no number,
// such as "photo.png", and values of other types give nothing.
std::optional<qint64> attachmentIdOf(const Value &value)
{
    if (value.isInt())
        return value.toInt();
    bool ok = false;
    const qint64 id = value.isText() ? value.toText().toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

void ActivityCaptureBloc::registerAttachmentHandlers()
{
    on(&ActivityCaptureBloc::onUploadSignature);
    on(&ActivityCaptureBloc::onUploadFile);
    on(&ActivityCaptureBloc::onUploadImageSurvey);
    on(&ActivityCaptureBloc::onRemoveImageSurvey);
    on(&ActivityCaptureBloc::onUploadDrawingPhoto);
    on(&ActivityCaptureBloc::onDeleteDrawingPhoto);
}

// Uploads the signature, then the photo if there is one, and makes a value such as {"signatureId":
// 31, "photoId": 32}. A failure of either upload leaves the reading as it was. The value is shown
// first, then sent as an ordinary reading update.
QCoro::Task<void>
ActivityCaptureBloc::onUploadSignature(const ActivityCaptureUploadSignatureEvent &event)
{
    const quint64 generation = m_generation;
    ActivityCaptureState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));

    ValueMap value;
    try {
        // Its destructor deletes the folder, so it has to live in the same block as both awaited
        // uploads.
        const QTemporaryDir dir;
        const QString signature = writeDataUrl(dir, event.signature.value("signature").toText(),
                                               QStringLiteral("signature.png"));
        QCoro::Task<Asset> signed_ = m_deps.assets.uploadAsset(signature);
        value.insert("signatureId", uploadedId(co_await signed_));
        const QString photoText = event.signature.value("photo").toText();
        if (!photoText.isEmpty()) {
            const QString photo = writeDataUrl(dir, photoText, QStringLiteral("photo.png"));
            QCoro::Task<Asset> photographed = m_deps.assets.uploadAsset(photo);
            value.insert("photoId", uploadedId(co_await photographed));
        }
    } catch (...) {
        // Built on the current state rather than on `loading`, which was moved away and would lack
        // changes made during the upload.
        if (generation == m_generation)
            emitState(failed(state(), failureOf(std::current_exception(), "Signature not sent")));
        co_return;
    }
    if (generation != m_generation)
        co_return;
    ActivityCaptureState s = state();
    const qsizetype at = attachmentReadingAt(s.surveys, event.surveyId);
    if (at < 0) {
        qCWarning(lcLogicActivity) << "Signed reading" << event.surveyId << "no longer shown";
        emitState(failed(std::move(s), CaptureFailure::unexpected));
        co_return;
    }
    s.surveys[at].value = Value(value);
    keepValue(s.surveyValues, event.processId, event.surveyId, Value(value));
    s.surveys = showSurveys(std::move(s.surveys), event.surveyId, Value(value));
    if (event.processId)
        s.processId = event.processId;
    // Published before the sending because `updateSurvey` expects a state already shown. It is
    // copied, not moved, since `s` is still read below.
    emitState(s);

    // Picked from the list `showSurveys` returned, so the reading goes out as it is now shown; the
    // equipment's other readings are not sent.
    QList<Survey> sent;
    for (const Survey &r : s.surveys) {
        if (r.id == event.surveyId)
            sent.append(r);
    }
    QCoro::Task<ActivityCaptureState> update
            = updateSurvey(s, std::move(sent), event.processId, event.stepId);
    ActivityCaptureState done = co_await update;
    // The update was a second wait, so the count is checked again.
    if (generation == m_generation)
        emitState(std::move(done));
}

// Two values come out of one upload: the reading takes the asset's id, while the values kept for
// the process take the local path. If "/tmp/plan.pdf" is uploaded as asset 58, the reading holds
// 58 and the kept value is "/tmp/plan.pdf".
QCoro::Task<void> ActivityCaptureBloc::onUploadFile(const ActivityCaptureUploadFileEvent &event)
{
    const quint64 generation = m_generation;
    qint64 asset = 0;
    try {
        QCoro::Task<Asset> upload = m_deps.assets.uploadAsset(event.file);
        asset = uploadedId(co_await upload);
    } catch (...) {
        if (generation == m_generation)
            emitState(failed(state(), failureOf(std::current_exception(), "File not sent")));
        co_return;
    }
    if (generation != m_generation)
        co_return;
    ActivityCaptureState s = state();
    const qsizetype at = attachmentReadingAt(s.surveys, event.surveyId);
    // A reading that is no longer shown is no error here: the path is still kept below and the
    // state still becomes `changed`.
    if (at >= 0)
        s.surveys[at].value = asset;
    keepValue(s.surveyValues, event.processId, event.surveyId, event.file);
    s.surveys = showSurveys(std::move(s.surveys), event.surveyId, asset);
    if (event.processId)
        s.processId = event.processId;
    // Sent with the equipment's other readings by the update that `changed` calls for.
    s.status = StatusEnum::changed;
    emitState(std::move(s));
}

// Appends the uploaded picture to the observation held in the state. Unlike a signature, it
// triggers no reading update here.
QCoro::Task<void>
ActivityCaptureBloc::onUploadImageSurvey(const ActivityCaptureSurveyUploadImageEvent &event)
{
    const quint64 generation = m_generation;
    ActivityCaptureState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));
    Picture picture;
    try {
        QCoro::Task<Picture> upload = m_deps.assets.uploadImage(event.file);
        picture = co_await upload;
        // Thrown inside the `try` so that it takes the same error path as a failed upload.
        if (picture.id <= 0)
            throw std::runtime_error("the server named no uploaded picture");
    } catch (...) {
        if (generation == m_generation)
            emitState(failed(state(), failureOf(std::current_exception(), "Picture not sent")));
        co_return;
    }
    if (generation != m_generation)
        co_return;
    ActivityCaptureState s = state();
    const qsizetype at = attachmentReadingAt(s.surveys, event.surveyId);
    if (at < 0) {
        qCWarning(lcLogicActivity) << "Reading" << event.surveyId << "of the picture not shown";
        emitState(failed(std::move(s), CaptureFailure::unexpected));
        co_return;
    }
    Survey &reading = s.surveys[at];
    // Work is done on a copy, created empty when the reading has no observation yet, and put back
    // only once the picture list was read and rebuilt.
    Observation observation = reading.observation.value_or(Observation{});
    try {
        QList<Picture> pictures
                = observation.pictures ? observation.pictures->toList() : QList<Picture>();
        pictures.append(picture);
        observation.pictures = TypedList<Picture>(pictures);
    } catch (const std::exception &e) {
        qCWarning(lcLogicActivity) << "Observation pictures unreadable:" << e.what();
        emitState(failed(std::move(s), CaptureFailure::unexpected));
        co_return;
    }
    // `reading` refers into `s.surveys`, so this write must come before `s` is moved into
    // `emitState`.
    reading.observation = std::move(observation);
    s.status = StatusEnum::uploaded;
    emitState(std::move(s));
}

// The server removes the picture first; only then does it leave the observation, so a failed
// removal keeps it visible.
QCoro::Task<void>
ActivityCaptureBloc::onRemoveImageSurvey(const ActivityCaptureSurveyRemoveImageEvent &event)
{
    const quint64 generation = m_generation;
    ActivityCaptureState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));
    try {
        QCoro::Task<qint64> removal = m_deps.assets.removeFile(event.pictureId);
        co_await removal;
    } catch (...) {
        if (generation == m_generation)
            emitState(failed(state(), failureOf(std::current_exception(), "Picture not removed")));
        co_return;
    }
    if (generation != m_generation)
        co_return;
    ActivityCaptureState s = state();
    const qsizetype at = attachmentReadingAt(s.surveys, event.surveyId);
    if (at < 0) {
        qCWarning(lcLogicActivity) << "Reading" << event.surveyId << "of the picture not shown";
        emitState(failed(std::move(s), CaptureFailure::unexpected));
        co_return;
    }
    Survey &reading = s.surveys[at];
    // A reading without pictures has nothing to filter and still ends as `removed`. Taking off the
    // last picture leaves an empty list, not an absent one.
    if (reading.observation && reading.observation->pictures) {
        try {
            QList<Picture> kept;
            for (const Picture &p : reading.observation->pictures->toList()) {
                if (p.id != event.pictureId)
                    kept.append(p);
            }
            reading.observation->pictures = TypedList<Picture>(kept);
        } catch (const std::exception &e) {
            qCWarning(lcLogicActivity) << "Observation pictures unreadable:" << e.what();
            emitState(failed(std::move(s), CaptureFailure::unexpected));
            co_return;
        }
    }
    s.status = StatusEnum::removed;
    emitState(std::move(s));
}

// The answer comes from the server or, when it cannot be reached, from `saveImageToLocal`; both
// are read by the same code below. Any other failure ends in error and keeps nothing on the
// device.
QCoro::Task<void>
ActivityCaptureBloc::onUploadDrawingPhoto(const ActivityCaptureUploadPhotoEvent &event)
{
    const quint64 generation = m_generation;
    const std::optional<Equipment> equipment = state().equipment;
    const std::optional<qint64> objectId
            = equipment ? std::optional<qint64>(equipment->id) : std::nullopt;
    ActivityCaptureState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));

    Value answer;
    std::exception_ptr error;
    bool offline = false;
    try {
        QCoro::Task<Value> upload = m_deps.files.uploadAssetFichier(
                event.file, event.drawing, event.survey, QStringLiteral("false"),
                event.activityInstanceId, objectId);
        answer = co_await upload;
    } catch (const ApiError &e) {
        // A connection failure sets only the flag and leaves `error` empty, which lets the handler
        // pass the error exit and reach the local save.
        offline = e.isSocketError();
        if (!offline)
            error = std::current_exception();
    } catch (...) {
        error = std::current_exception();
    }
    if (generation != m_generation)
        co_return;
    if (error) {
        emitState(failed(state(), failureOf(error, "Drawing photo not sent")));
        co_return;
    }
    if (offline) {
        // Kept for the replay, under the equipment of the activity it was taken in.
        const std::optional<Equipment> inHand = state().equipment;
        // Both optional ids are dereferenced for the local save, so without them the photo cannot
        // be filed and the offline failure is reported.
        if (!inHand || !inHand->activiteId || !inHand->equipmentId) {
            qCWarning(lcLogicActivity) << "Drawing photo not kept: no equipment of an activity";
            emitState(failed(state(), CaptureFailure::offline));
            co_return;
        }
        try {
            answer = ProcessRelevesService::saveImageToLocal(
                    event.activityInstanceId, *inHand->activiteId, *inHand->equipmentId, event.file,
                    inHand->id, event.drawing, event.survey, m_deps.clock);
        } catch (const std::exception &e) {
            qCWarning(lcLogicActivity) << "Drawing photo not kept on the device:" << e.what();
            emitState(failed(state(), CaptureFailure::unexpected));
            co_return;
        }
    }
    if (!answer.isMap()) {
        qCWarning(lcLogicActivity) << "Drawing photo answered without a file";
        emitState(failed(state(), CaptureFailure::unexpected));
        co_return;
    }
    ActivityCaptureState s = state();
    const qsizetype at = attachmentReadingAt(s.surveys, event.survey.id);
    // The photo is already stored by now, so a reading no longer shown only skips this step and
    // the status still becomes `updated`.
    if (at >= 0) {
        ValueMap config = answer.toMap();
        const Value histories = config.value("histories");
        // Taken out so that the image configuration does not carry the history as well. {"id": 9,
        // "histories": [h]} gives value 9, histories [h] and configuration {"id": 9}.
        config.remove("histories");
        Survey &reading = s.surveys[at];
        QList<SurveyHistory> read;
        for (const Value &h : histories.toList()) {
            if (h.isMap())
                read.append(SurveyHistory::fromJson(h.toMap()));
        }
        reading.value = config.value("id");
        // An answer without usable entries leaves the reading's earlier histories in place.
        if (!read.isEmpty())
            reading.histories = TypedList<SurveyHistory>(read);
        reading.imageConfig = Value(std::move(config));
    }
    s.status = StatusEnum::updated;
    emitState(std::move(s));
}

// Clears the value by sending none. Success changes only the status; the readings in the state are
// not touched here.
QCoro::Task<void>
ActivityCaptureBloc::onDeleteDrawingPhoto(const ActivityCaptureDeletePhotoEvent &event)
{
    const quint64 generation = m_generation;
    // Taken before the wait, so the local removal below concerns the equipment in hand when the
    // deletion was asked for.
    const std::optional<Equipment> equipment = state().equipment;
    const std::optional<qint64> objectId
            = equipment ? std::optional<qint64>(equipment->id) : std::nullopt;
    ActivityCaptureState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));
    std::exception_ptr error;
    bool offline = false;
    try {
        QCoro::Task<Value> clear
                = m_deps.files.setCapturedValue(std::nullopt, event.survey, QStringLiteral("false"),
                                                event.activityInstanceId, objectId);
        co_await clear;
    } catch (const ApiError &e) {
        offline = e.isSocketError();
        // Set for a connection failure too, unlike in the upload, so that only a clearing the
        // server accepted ends in `success`.
        error = std::current_exception();
    } catch (...) {
        error = std::current_exception();
    }
    if (generation != m_generation)
        co_return;
    if (!error) {
        ActivityCaptureState done = state();
        done.status = StatusEnum::success;
        emitState(std::move(done));
        co_return;
    }
    // The photo kept on the device goes; the server's value stays until a clearing reaches it,
    // so the clearing is not reported done.
    const std::optional<qint64> valueId = attachmentIdOf(event.survey.value);
    if (offline && equipment && equipment->activiteId && equipment->equipmentId && valueId) {
        try {
            ProcessRelevesService::deleteImageLocal(
                    *valueId, event.survey.id, *equipment->equipmentId, *equipment->activiteId);
        } catch (const std::exception &e) {
            // Only logged: the handler reports the failed clearing below in either case.
            qCWarning(lcLogicActivity)
                    << "Drawing photo kept on the device not removed:" << e.what();
        }
    }
    emitState(failed(state(), failureOf(error, "Drawing photo not cleared")));
}

} // namespace tarvik
