#pragma once

// The files of the open process: uploads (queued without network), drawn and recorded
// versions, removals, and the files of an element.

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_events.h"

#include <QList>

#include <optional>

namespace tarvik {

struct Fichier;
struct OfflineFileFrame;

namespace process_form {
enum class SendEnding : quint8;
}

// How a change of a file ended, for a screen that waits for it (the drawing board stays open
// with its drawing when it failed).
struct FileChangeOutcome
{
    // Sent, or kept on the device for the replay.
    bool done = false;
    // What failed and why, in the user's language; empty when done.
    QString error;
};

class ProcessFormFiles final : public ProcessFormArea
{
public:
    explicit ProcessFormFiles(ProcessFormContext &form);

    // What the events of the same name do, for a screen that waits for the outcome. A handler
    // shows the outcome's error as a notice; these leave it to the caller.
    QCoro::Task<FileChangeOutcome> uploadFichier(ProcessFichierUploadEvent event);
    QCoro::Task<FileChangeOutcome> updateFichier(ProcessFichierUpdateEvent event);

    // The files of an element on the current step of the open process; offline, the one queued
    // under `localFileId`, if any. None without an open process or when the server refused.
    QCoro::Task<std::optional<QList<Fichier>>> getProcessFichiers(qint64 elementId,
                                                                  qint64 localFileId);

private:
    QCoro::Task<void> onUploadFile(const ProcessFileUploadEvent &event);
    QCoro::Task<void> onUploadFichier(const ProcessFichierUploadEvent &event);
    QCoro::Task<void> onUpdateFichier(const ProcessFichierUpdateEvent &event);
    QCoro::Task<void> onUpdateRecorder(const ProcessFichierUpdateRecorderEvent &event);
    QCoro::Task<void> onRemoveFile(const ProcessFileRemoveEvent &event);
    QCoro::Task<FileChangeOutcome> updateRecorder(ProcessFichierUpdateRecorderEvent event);
    QCoro::Task<FileChangeOutcome> linkFile(ProcessFileUploadEvent event);
    QCoro::Task<FileChangeOutcome> removeFile(ProcessFileRemoveEvent event);
    // The failure notice of a change made through an event.
    void tell(const FileChangeOutcome &outcome);
    // Shows loading; the open process's id, or none (and error) when no process is open.
    std::optional<qint64> beginFileChange(const char *what);
    qint64 fileStepId() const;
    // The open process's files, when it is that process, for the offline queue.
    OfflineFileFrame fileFrame(qint64 processId) const;
    // Each publishes only while that process is open.
    void showFiles(qint64 processId, QList<ProcessFile> files);
    void showFileStatus(qint64 processId, StatusEnum status);
    // Logs `why`, shows the error status and gives `said` (the user's words) as the outcome.
    FileChangeOutcome fileChangeFailed(qint64 processId, const char *what, const char *why,
                                       const QString &said);
    // A change the server refused or the device could not keep (notKept) fails with the reason.
    FileChangeOutcome sendFailed(qint64 processId, const char *what, const QString &action,
                                 process_form::SendEnding ending, const QString &reason);
};

} // namespace tarvik
