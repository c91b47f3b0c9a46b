/*
 * Carries out the file changes of the process form and loads the files of an element. Each handler
 * starts a worker that sets the loading status, tries the server and otherwise keeps the change on
 * the device, then returns an outcome that the handler shows as a notice if it failed. The workers
 * wait for the network, and the form may show another process by then, so they remember the
 * process id from the start and touch the form's state only while that process is still shown. A
 * change that was queued counts as done.
 */
#include "blocs/process_form/process_formula_files.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_offline.h"
#include "blocs/process_form/process_formula_rebuild.h"
#include "blocs/process_form/process_formula_send.h"
#include "blocs/process_form/process_formula_trees.h"

#include "config/api_client.h"
#include "core/json.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "repositories/fichier_repository.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_files.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_upload_file_service.h"

#include <algorithm>
#include <exception>

namespace tarvik {

namespace {

// The upload type written into a queued drawing, the same number that ProcessFichierUploadEvent
// uses for a picture.
constexpr qint64 kDrawingUpload = 1;

// Anything that is not text, null included, gives an empty string, so a missing title or
// description does not stop an upload.
QString textOf(const Value &value)
{
    return value.isText() ? value.toText() : QString();
}

// What a drawing carries as its location: none.
QString noGeoData()
{
    // The location goes out as a piece of JSON text and not as a nested map: an object with null
    // coordinates and the type "point".
    ValueMap geo;
    geo.insert("coordinates", Value());
    geo.insert("type", "point");
    return QString::fromUtf8(toJson(Value(std::move(geo))));
}

// Builds a new list in the same order and leaves the given one alone. An id that is not in the
// list gives back an equal list.
QList<ProcessFile> withoutFile(const QList<ProcessFile> &files, qint64 id)
{
    QList<ProcessFile> out;
    for (const ProcessFile &f : files) {
        if (f.id != id)
            out.append(f);
    }
    return out;
}

// What the form lists of an uploaded file; none for an answer without content.
std::optional<ProcessFile> uploadedFile(const Value &answer, qint64 stepId, qint64 elementId)
{
    if (!answer.isMap() || answer.toMap().isEmpty())
        return std::nullopt;
    // Works on a copy, since the step, the element and the file record are added to the answer.
    // The record is built from the map after both ids are in it, so this order matters.
    ValueMap a = answer.toMap();
    a.insert("stepId", stepId);
    a.insert("metriqueId", elementId);
    a.insert("file", offline::uploadedFileRecord(a));
    return ProcessFile::fromJson(a);
}

// The id stays a raw Value because the server's answer may not hold a number. updateRecorder tests
// it before comparing it with the ids of the listed files.
struct UpdatedRecording
{
    Value id;
    Asset asset;
};

// The recording the server answered an update with; none for an answer without it.
std::optional<UpdatedRecording> updatedRecording(const Value &answer)
{
    if (!answer.isMap() || answer.toMap().isEmpty())
        return std::nullopt;
    const ValueMap &a = answer.toMap();
    return UpdatedRecording{a.value("id"), Asset::fromJson(offline::uploadedFileRecord(a))};
}

// What failed, then why, each a sentence in the user's language.
QString fileFailureText(const QString &action, const QString &why)
{
    // Joins two full sentences with a space, for instance "La photo n'a pas été envoyée. Le
    // serveur a refusé la demande."
    return action + QLatin1Char(' ') + why;
}

// Only builds the outcome. The log line and the error status have already been given by
// beginFileChange when it found no process.
FileChangeOutcome noProcessFailure(const QString &action)
{
    return {false, fileFailureText(action, uiText(u"Aucun processus n'est ouvert."))};
}

QString unreadableAnswer(const QString &action)
{
    return fileFailureText(action, uiText(u"La réponse du serveur n'a pas pu être lue."));
}

} // namespace

using process_form::SendEnding;
using process_form::sendOrQueue;
using process_form::SendOutcome;
using process_form::sendToServer;

// Ties each file event to its handler. getProcessFichiers is not among them, as it is called
// directly for its result.
ProcessFormFiles::ProcessFormFiles(ProcessFormContext &form) : ProcessFormArea(form)
{
    on(&ProcessFormFiles::onUploadFile);
    on(&ProcessFormFiles::onUploadFichier);
    on(&ProcessFormFiles::onUpdateFichier);
    on(&ProcessFormFiles::onUpdateRecorder);
    on(&ProcessFormFiles::onRemoveFile);
}

// Gives 0 when no step is open, so callers always have a number to send or store.
qint64 ProcessFormFiles::fileStepId() const
{
    return state().step ? state().step->id : 0;
}

// Describes to the offline storage where a file belongs. The list of files is filled in only while
// the form still shows that process; otherwise it stays empty, so files of another process cannot
// slip into the record.
OfflineFileFrame ProcessFormFiles::fileFrame(qint64 processId) const
{
    OfflineFileFrame frame;
    frame.processId = processId;
    frame.stepId = fileStepId();
    if (showsProcess(processId))
        frame.processFiles = state().process->processFiles;
    return frame;
}

void ProcessFormFiles::showFiles(qint64 processId, QList<ProcessFile> files)
{
    // The form left the process meanwhile: its files are not the ones shown now.
    if (!showsProcess(processId))
        return;
    Process::Changes changes;
    changes.processFiles = std::move(files);
    // The new list and the success status go out in one state, so a listener never sees success
    // together with the old files.
    emitState(state().copyWith(
            {.process = state().process->copyWith(changes), .status = StatusEnum::success}));
}

// Does nothing when the form has moved on to another process, whose status must not change because
// of an older request.
void ProcessFormFiles::showFileStatus(qint64 processId, StatusEnum status)
{
    if (showsProcess(processId))
        emitState(state().copyWith({.status = status}));
}

// Loading is emitted before the check, so without an open process listeners see loading and then
// error. The caller has to keep the returned id: after the first wait, the state may hold another
// process.
std::optional<qint64> ProcessFormFiles::beginFileChange(const char *what)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    if (state().process)
        return state().process->id;
    qCWarning(lcLogicProcess) << "No open process to" << what;
    emitState(state().copyWith({.status = StatusEnum::error}));
    return std::nullopt;
}

// The two short texts go to the log, the last one to the user. The log line is written even if the
// form has left the process, while the status changes only if it has not.
FileChangeOutcome ProcessFormFiles::fileChangeFailed(qint64 processId, const char *what,
                                                     const char *why, const QString &said)
{
    qCWarning(lcLogicProcess) << "File of process" << processId << "not" << what << "-" << why;
    showFileStatus(processId, StatusEnum::error);
    return {false, said};
}

// Chooses the user's sentence from the way the sending ended. Endings other than refused and
// notKept get the sentence about an unreadable answer, so linkFile deals with an unreachable
// server before it comes here.
FileChangeOutcome ProcessFormFiles::sendFailed(qint64 processId, const char *what,
                                               const QString &action, SendEnding ending,
                                               const QString &reason)
{
    const bool notKept = ending == SendEnding::notKept;
    const QString why = ending == SendEnding::refused ? uiText(u"Le serveur a refusé la demande.")
            : notKept ? uiText(u"L'appareil n'a pas pu garder la modification pour "
                               u"l'envoyer plus tard.")
                      : uiText(u"La réponse du serveur n'a pas pu être lue.");
    // When the change could not be stored, the log says it was "not kept on the device" instead of
    // "not uploaded" or the like, because the storage failed after the sending did.
    return fileChangeFailed(processId, notKept ? "kept on the device" : what, qPrintable(reason),
                            fileFailureText(action, why));
}

// Stays silent for a success and for a failure without text.
void ProcessFormFiles::tell(const FileChangeOutcome &outcome)
{
    if (!outcome.done && !outcome.error.isEmpty())
        notify().showSnackBar(outcome.error, NoticeKind::Error);
}

// The worker takes its event by value, so it owns a copy that outlives the reference given here.
// The other handlers below rely on the same thing: with a reference, the worker could read a
// destroyed event after its first wait.
QCoro::Task<void> ProcessFormFiles::onUploadFichier(const ProcessFichierUploadEvent &event)
{
    QCoro::Task<FileChangeOutcome> sending = uploadFichier(event);
    tell(co_await std::move(sending));
}

QCoro::Task<void> ProcessFormFiles::onUpdateFichier(const ProcessFichierUpdateEvent &event)
{
    QCoro::Task<FileChangeOutcome> sending = updateFichier(event);
    tell(co_await std::move(sending));
}

QCoro::Task<void> ProcessFormFiles::onUpdateRecorder(const ProcessFichierUpdateRecorderEvent &event)
{
    QCoro::Task<FileChangeOutcome> sending = updateRecorder(event);
    tell(co_await std::move(sending));
}

QCoro::Task<void> ProcessFormFiles::onUploadFile(const ProcessFileUploadEvent &event)
{
    QCoro::Task<FileChangeOutcome> sending = linkFile(event);
    tell(co_await std::move(sending));
}

QCoro::Task<void> ProcessFormFiles::onRemoveFile(const ProcessFileRemoveEvent &event)
{
    QCoro::Task<FileChangeOutcome> sending = removeFile(event);
    tell(co_await std::move(sending));
}

// Sends a photo or a recording and puts the result at the top of the list. The file shown comes
// from the server's answer, or from the device when the upload was queued.
QCoro::Task<FileChangeOutcome> ProcessFormFiles::uploadFichier(ProcessFichierUploadEvent upload)
{
    const QString action = upload.uploadType == ProcessUploadFileService::kRecordingUpload
            ? uiText(u"L'enregistrement n'a pas été envoyé.")
            : uiText(u"La photo n'a pas été envoyée.");
    const std::optional<qint64> open = beginFileChange("upload a file to");
    if (!open)
        co_return noProcessFailure(action);
    const qint64 processId = *open;

    // The name sent is the title plus an extension taken from the file's type, with mp4 turned
    // into mp3: the title "Note" and the subtype "mp4" give "Note.mp3".
    QString extension = offline::mimeSubtype(upload.file);
    extension.replace(QStringLiteral("mp4"), QStringLiteral("mp3"));
    ValueMap map;
    map.insert("process_id", processId);
    map.insert("step_order", -1);
    map.insert("metrique_id", upload.elementId);
    map.insert("upload_type", upload.uploadType);
    map.insert("titre", textOf(upload.data.value("titre")) + QLatin1Char('.') + extension);
    map.insert("file_description", textOf(upload.data.value("description")));
    map.insert("tracks", upload.data.value("tracks"));

    // Without a picked file the drawn one goes alone, as the file replay sends it.
    const QString picked = upload.pickedFile.value_or(upload.file);
    // Filled by the function that stores the upload on the device, so it means something only when
    // the ending is queued. The reference to it stays valid during the wait because it lives in
    // the coroutine's frame.
    QList<ProcessFile> kept;
    const SendOutcome<std::optional<ProcessFile>> sent = co_await sendOrQueue(
            fichierRepository().uploadProcessFichier(picked, map, upload.file,
                                                     int(upload.uploadType)),
            [this, &upload](const Value &answer) {
                return uploadedFile(answer, fileStepId(), upload.elementId);
            },
            offline::kFileBox,
            [&] {
                OfflineUpload queued;
                queued.uploadType = upload.uploadType;
                queued.sourceFile = picked;
                queued.secondFile = upload.file;
                queued.elementId = upload.elementId;
                queued.eventData = upload.data;
                // Recordings are stored without a type; every other upload is stored as an image.
                const std::optional<QString> type
                        = upload.uploadType == ProcessUploadFileService::kRecordingUpload
                        ? std::nullopt
                        : std::optional<QString>(QStringLiteral("image"));
                kept = ProcessUploadFileService::saveLocalFile(queued, map, fileFrame(processId),
                                                               type, clock());
            });
    // Tested before the failures: a queued upload is a success for the user, with the local copy
    // in the list until a replay.
    if (sent.ending == SendEnding::queued) {
        showFiles(processId, std::move(kept));
        co_return FileChangeOutcome{true, {}};
    }
    if (sent.ending != SendEnding::answered)
        co_return sendFailed(processId, "uploaded", action, sent.ending, sent.reason);
    // An empty answer is accepted here and merely ends the loading status, whereas updateRecorder
    // treats one as a failure.
    if (!sent.answer) {
        // Answered without content: nothing new to show.
        showFileStatus(processId, StatusEnum::success);
        co_return FileChangeOutcome{true, {}};
    }
    if (!showsProcess(processId))
        co_return FileChangeOutcome{true, {}};
    const ProcessFile &file = *sent.answer;
    // Read after the wait and not before it, so changes made to the list in the meantime are kept.
    QList<ProcessFile> files = state().process->processFiles;
    const bool known = std::any_of(files.cbegin(), files.cend(),
                                   [&](const ProcessFile &f) { return f.id == file.id; });
    // Avoids a second entry for the same file: with files 7 and 5 listed, an answer with id 9
    // gives 9, 7, 5, while an answer with id 7 leaves the list as it is.
    if (!known)
        files.prepend(file);
    showFiles(processId, std::move(files));
    co_return FileChangeOutcome{true, {}};
}

// Replaces the drawing of a file that already exists. Once the server has answered, only the
// status changes; a new list is shown only when the change was queued and the local copy replaces
// the old entry.
QCoro::Task<FileChangeOutcome> ProcessFormFiles::updateFichier(ProcessFichierUpdateEvent update)
{
    const QString action = uiText(u"Le dessin n'a pas été enregistré.");
    const std::optional<qint64> open = beginFileChange("update a drawing of");
    if (!open)
        co_return noProcessFailure(action);
    const qint64 processId = *open;
    // Refers into the worker's own copy of the event, so it can still be used after the wait.
    const ProcessFile &file = update.processFile;

    ValueMap map;
    map.insert("id", file.id);
    map.insert("metricId", orNull(file.metriqueId));
    // Null when the entry has no stored file, instead of an id that does not exist.
    map.insert("fileId", file.file ? Value(file.file->id) : Value());
    map.insert("description", "drawer");
    map.insert("geoData", noGeoData());
    map.insert("tracks", update.data.value("tracks"));

    QList<ProcessFile> kept;
    const SendOutcome<Value> sent = co_await sendOrQueue(
            fichierRepository().updateProcessFichier(std::move(map), update.drawnFile),
            offline::kFileBox, [&] {
                const QString name = file.file ? file.file->nom.value_or(QString()) : QString();
                // The stored record has the key names of an upload, such as "process_id" and
                // "metrique_id", not those of the update request above. The two maps must not be
                // swapped.
                ValueMap uploadMap;
                uploadMap.insert("process_id", processId);
                uploadMap.insert("step_order", -1);
                uploadMap.insert("metrique_id", orNull(file.metriqueId));
                uploadMap.insert("upload_type", kDrawingUpload);
                // A file without a name, or with an empty one, is stored under the title
                // "offline_file".
                uploadMap.insert("titre", name.isEmpty() ? QStringLiteral("offline_file") : name);
                uploadMap.insert("file_description", "drawer");
                uploadMap.insert("tracks", update.data.value("tracks"));
                uploadMap.insert("geoData", noGeoData());
                OfflineFileUpdate queued;
                queued.file = file;
                queued.sourceFile = update.baseFile;
                queued.drawnFile = update.drawnFile;
                queued.eventData = update.data;
                kept = ProcessUploadFileService::updateLocalFile(file.id, queued, uploadMap,
                                                                 fileFrame(processId), clock());
            });
    if (sent.ending == SendEnding::queued) {
        showFiles(processId, std::move(kept));
        co_return FileChangeOutcome{true, {}};
    }
    if (sent.ending != SendEnding::answered)
        co_return sendFailed(processId, "updated", action, sent.ending, sent.reason);
    showFileStatus(processId, StatusEnum::success);
    co_return FileChangeOutcome{true, {}};
}

// Replaces the audio of an existing recording. The entry stays at its place in the list and only
// its stored file is exchanged for the one in the answer.
QCoro::Task<FileChangeOutcome>
ProcessFormFiles::updateRecorder(ProcessFichierUpdateRecorderEvent update)
{
    const QString action = uiText(u"L'enregistrement n'a pas été envoyé.");
    const std::optional<qint64> open = beginFileChange("update a recording of");
    if (!open)
        co_return noProcessFailure(action);
    const qint64 processId = *open;
    const ProcessFile &file = update.processFile;

    ValueMap map;
    map.insert("uploadType", ProcessUploadFileService::kRecordingUpload);
    map.insert("titre", file.file && file.file->nom ? Value(*file.file->nom) : Value());
    map.insert("processDetailFichierId", file.id);
    map.insert("metricId", orNull(file.metriqueId));
    map.insert("fichierId", file.file ? Value(file.file->id) : Value());
    const SendOutcome<std::optional<UpdatedRecording>> sent
            = co_await sendOrQueue(fichierRepository().updateRecorder(map, update.recording),
                                   &updatedRecording, offline::kFileBox, [&] {
                                       ProcessUploadFileService::updateLocalRecorder(
                                               file.id, file, update.recording, map, processId);
                                   });
    if (sent.ending == SendEnding::queued) {
        // Storing a recording on the device gives back no list, so the files shown stay as they
        // are and only the loading status ends.
        showFileStatus(processId, StatusEnum::success);
        co_return FileChangeOutcome{true, {}};
    }
    if (sent.ending != SendEnding::answered)
        co_return sendFailed(processId, "updated", action, sent.ending, sent.reason);
    // Without the new recording in the answer there is nothing to put into the entry, so this
    // counts as a failure although the server did reply.
    if (!sent.answer)
        co_return fileChangeFailed(processId, "updated",
                                   "the server answered without the recording",
                                   unreadableAnswer(action));
    if (!showsProcess(processId))
        co_return FileChangeOutcome{true, {}};
    const UpdatedRecording &recording = *sent.answer;
    QList<ProcessFile> files = state().process->processFiles;
    for (ProcessFile &f : files) {
        // An id that is not an integer matches no entry. The list is then shown again unchanged,
        // still with the success status.
        if (recording.id.isInt() && f.id == recording.id.toInt())
            f = f.copyWidth(recording.asset);
    }
    showFiles(processId, std::move(files));
    co_return FileChangeOutcome{true, {}};
}

// Attaches a document that the server already has, so the request holds ids and no file content.
// The content matters only when the link has to wait on the device.
QCoro::Task<FileChangeOutcome> ProcessFormFiles::linkFile(ProcessFileUploadEvent link)
{
    const QString action = uiText(u"Le document n'a pas été joint.");
    const std::optional<qint64> open = beginFileChange("link a document to");
    if (!open)
        co_return noProcessFailure(action);
    const qint64 processId = *open;

    // Used twice, for the request and for the record on the device, so both name the same process,
    // step and element. The form below is a copy, which leaves this map intact after the form has
    // been moved away.
    ValueMap fields;
    fields.insert("processId", processId);
    fields.insert("stepId", fileStepId());
    fields.insert("metriqueId", link.metriqueId);
    // The field is left out altogether when there is no id, not sent as null.
    if (link.fileId)
        fields.insert("fileId", *link.fileId);
    MultipartForm form;
    for (const auto &[key, value] : fields)
        form.addField(key.toString(), value);
    QList<ProcessFile> kept;
    const SendOutcome<std::optional<ProcessFile>> sent = co_await sendOrQueue(
            processRepository().uploadFileProcess(std::move(form)), offline::kFileBox, [&] {
                // The replay could link nothing without the document's file.
                if (!link.fileId)
                    return false;
                kept = ProcessUploadFileService::saveLocalPDF(processId, link.metriqueId, fields,
                                                              *link.fileId, fileFrame(processId),
                                                              link.files, clock());
                // Reports that the link was stored. Returning false above makes the sending end as
                // unreachable, which is handled below with its own message.
                return true;
            });
    if (sent.ending == SendEnding::queued) {
        showFiles(processId, std::move(kept));
        co_return FileChangeOutcome{true, {}};
    }
    // Has to come before the general failure branch, which would tell the user about an unreadable
    // answer when in fact a connection is needed.
    if (sent.ending == SendEnding::unreachable)
        co_return fileChangeFailed(
                processId, "linked", "offline without the document's file",
                fileFailureText(action,
                                uiText(u"Une connexion réseau est nécessaire pour cette action.")));
    if (sent.ending != SendEnding::answered)
        co_return sendFailed(processId, "linked", action, sent.ending, sent.reason);
    if (!sent.answer)
        co_return fileChangeFailed(processId, "linked", "the server answered without the file",
                                   unreadableAnswer(action));
    if (!showsProcess(processId))
        co_return FileChangeOutcome{true, {}};
    QList<ProcessFile> files = state().process->processFiles;
    files.prepend(*sent.answer);
    showFiles(processId, std::move(files));
    co_return FileChangeOutcome{true, {}};
}

// Takes the file off the list only after the server has agreed or the removal has been stored on
// the device. After any other ending the file stays visible.
QCoro::Task<FileChangeOutcome> ProcessFormFiles::removeFile(ProcessFileRemoveEvent removal)
{
    const QString action = uiText(u"Le fichier n'a pas été supprimé.");
    const std::optional<qint64> open = beginFileChange("remove a file of");
    if (!open)
        co_return noProcessFailure(action);
    const qint64 processId = *open;
    // Offline, the server hears of it on the next file replay.
    const SendOutcome<std::optional<qint64>> sent = co_await sendOrQueue(
            processRepository().removeFileProcess(removal.processFileId), offline::kFileBox, [&] {
                ProcessUploadFileService::saveLocalRemoval(removal.processFileId, processId,
                                                           removal.elementId);
            });
    if (sent.ending != SendEnding::answered && sent.ending != SendEnding::queued)
        co_return sendFailed(processId, "removed", action, sent.ending, sent.reason);
    // Filters the list as it is now, not as it was before the wait, so files added in between
    // remain.
    if (showsProcess(processId))
        showFiles(processId, withoutFile(state().process->processFiles, removal.processFileId));
    co_return FileChangeOutcome{true, {}};
}

// Loads the files of one element without touching the form's status. Nothing at all means there
// was no process, no current step or a failed request; an empty list means the lookup worked but
// found no files, or the server was out of reach and the device had none.
QCoro::Task<std::optional<QList<Fichier>>> ProcessFormFiles::getProcessFichiers(qint64 elementId,
                                                                                qint64 localFileId)
{
    if (!state().process)
        co_return std::nullopt;
    const qint64 processId = state().process->id;
    const QList<ProcessDetail> steps = getProcessSteps(*state().process, clock());
    const qint64 index = ProcessModelBloc::getStepIndex(steps);
    // The index is tested first, since reading the list at a negative position is not allowed. A
    // current step without its own description has no order to ask for.
    if (index < 0 || !steps.at(index).etape)
        co_return std::nullopt;
    const qint64 stepOrder = steps.at(index).etape->ordre;
    const SendOutcome<QList<Fichier>> sent = co_await sendToServer(
            fichierRepository().getProcessFichier(processId, stepOrder, elementId),
            [](const Value &answer) {
                QList<Fichier> out;
                for (const Value &item : answer.toList())
                    out.append(Fichier::fromJson(item.toMap()));
                return out;
            });
    switch (sent.ending) {
    case SendEnding::answered:
        co_return sent.answer;
    case SendEnding::unreadable:
        // An unreadable answer goes on to the caller as an exception, so the caller must be ready
        // for it. No break follows, because control is not meant to come back from this call.
        sent.rethrow();
    case SendEnding::unreachable:
        break;
    // Takes the endings not named above, such as a refusal. These do not fall back to the device,
    // so a refused request is not covered up by a local copy.
    default:
        qCWarning(lcLogicProcess).noquote()
                << "Files of element" << elementId << "not loaded:" << sent.reason;
        co_return std::nullopt;
    }
    // Reached only when the server could not be contacted. The result then holds at most one file,
    // the local one with the given id.
    QList<Fichier> out;
    if (std::optional<Fichier> local
        = ProcessUploadFileService::getFichierFromLocal(localFileId, processId, elementId, clock()))
        out.append(std::move(*local));
    co_return out;
}

} // namespace tarvik
