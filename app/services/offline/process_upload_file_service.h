#pragma once

// Files of a process form kept while the network is unreachable (box "processFileData"), and
// the local entries the form shows meanwhile. Records and keys: see offline_queue_keys.h.

#include "core/clock.h"
#include "core/value.h"
#include "models/document/document.h"
#include "models/process/fichier.h"
#include "models/process/process_parts.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

class ProcessRepository;

// What the form engine knows of the open process: its id, its files and the current step.
struct OfflineFileFrame
{
    qint64 processId = 0;
    QList<ProcessFile> processFiles;
    qint64 stepId = 0;
};

struct OfflineUpload
{
    qint64 uploadType = 1; // 5 for an audio recording
    std::optional<QString> sourceFile;
    std::optional<QString> secondFile; // the drawn image, or the recording
    qint64 elementId = 0;
    ValueMap eventData; // "titre", "description", "tracks"
};

struct OfflineFileUpdate
{
    ProcessFile file;
    std::optional<QString> sourceFile;
    std::optional<QString> drawnFile;
    ValueMap eventData; // "titre", "tracks"
};

class ProcessUploadFileService
{
public:
    static constexpr qint64 kRecordingUpload = 5;

    // The process's files followed by the local one, whose display file is written.
    static QList<ProcessFile> saveLocalFile(const OfflineUpload &upload, const ValueMap &uploadMap,
                                            const OfflineFileFrame &frame,
                                            const std::optional<QString> &type, const Clock &clock);
    static QList<ProcessFile> saveLocalPDF(qint64 processId, qint64 elementId,
                                           const ValueMap &attachBody, qint64 fileId,
                                           const OfflineFileFrame &frame,
                                           const QList<Document> &documents, const Clock &clock);
    static QList<ProcessFile> updateLocalFile(qint64 fileId, const OfflineFileUpdate &update,
                                              const ValueMap &updateMap,
                                              const OfflineFileFrame &frame, const Clock &clock);
    static void updateLocalRecorder(qint64 fileId, const ProcessFile &file,
                                    const std::optional<QString> &recording,
                                    const ValueMap &recorderMap, qint64 processId);
    static void deleteLocalFile(qint64 fileId, qint64 processId, qint64 elementId);
    // A removal made offline: drops the file's queued entry, and unless that entry was a file the
    // server never had, queues the removal in its place. True when a removal was queued.
    static bool saveLocalRemoval(qint64 fileId, qint64 processId, qint64 elementId);
    // The queued image written to a file, or none.
    static std::optional<QString> getFileFromLocal(qint64 fileId, qint64 processId,
                                                   qint64 elementId, const Clock &clock);
    static std::optional<Fichier> getFichierFromLocal(qint64 fileId, qint64 processId,
                                                      qint64 elementId, const Clock &clock);
    // The process file downloaded into the offline folder under the safe base name of `path`;
    // when the network is unreachable the queued copy, else `path` itself; on any other error of
    // the HTTP client `path` itself.
    static QCoro::Task<QString> loadNetwork(ProcessRepository &processes, qint64 fileId,
                                            qint64 elementId, QString path, qint64 processId);

    // The names of the queued files.
    static QString uploadName(const OfflineUpload &upload, const Clock &clock);
    static QString documentName(const Document &document, const Clock &clock);
};

} // namespace tarvik
