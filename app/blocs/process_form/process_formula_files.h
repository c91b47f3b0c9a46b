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

class ProcessFormFiles final : public ProcessFormArea
{
public:
    explicit ProcessFormFiles(ProcessFormContext &form);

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
    // Shows loading; the open process's id, or none (and error) when no process is open.
    std::optional<qint64> beginFileChange(const char *what);
    qint64 fileStepId() const;
    // The open process's files, when it is that process, for the offline queue.
    OfflineFileFrame fileFrame(qint64 processId) const;
    // Each publishes only while that process is open.
    void showFiles(qint64 processId, QList<ProcessFile> files);
    void showFileStatus(qint64 processId, StatusEnum status);
    void fileChangeFailed(qint64 processId, const char *what, const char *why);
    // A change neither sent nor kept on the device (notKept) fails with the reason.
    void sendFailed(qint64 processId, const char *what, process_form::SendEnding ending,
                    const QString &reason);
};

} // namespace tarvik
