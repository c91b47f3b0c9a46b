/*
 * Queues file uploads, drawing updates, recordings, linked documents and removals made offline,
 * and serves their content back to the form. The entries share one box and are found by process,
 * element and file id, so a later change to a file meets the entry already queued for it. Saving
 * also writes a display copy to disk and gives back a new list of the step's files for the form to
 * show. The flags "isUpdate" and "isDrawingUpdate" separate changes to a file the server has from
 * new files, and saveLocalRemoval depends on them.
 */
#include "services/offline/process_upload_file_service.h"

#include "services/offline/offline_files.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"

namespace tarvik {

namespace {

offline::OfflineQueue files()
{
    return offline::OfflineQueue(offline::kFileBox);
}

// Keeps the key in the record with a null value, which readers tell from content with isText().
Value textOrNull(const std::optional<QString> &t)
{
    return t ? Value(*t) : Value();
}

// Writes the file the form shows for a local entry; the display path names it only when written.
std::optional<QString> writeDisplayFile(qint64 localId, const QString &name,
                                        const std::optional<QString> &base64)
{
    if (!base64)
        return std::nullopt;
    // The id in front keeps files with equal names apart: id 12 and "a.png" give "12_a.png".
    return offline::writeOfflineFile(QStringLiteral("%1_%2").arg(localId).arg(name),
                                     offline::base64ToBytes(*base64));
}

// The id is used for both the process file and its asset. A missing path becomes an empty text, so
// the entry still shows in the list when no display file was written.
ProcessFile localFile(qint64 id, qint64 stepId, const QString &name,
                      const std::optional<QString> &path, qint64 elementId)
{
    ProcessFile f;
    f.id = id;
    f.stepId = stepId;
    Asset a;
    a.id = id;
    a.nom = name;
    a.path = path.value_or(QString());
    a.isLocal = true;
    f.file = a;
    f.metriqueId = elementId;
    return f;
}

QString titre(const ValueMap &eventData, const Clock &clock)
{
    return offline::safeFileName(eventData.value("titre").toText(), clock);
}

} // namespace

QString ProcessUploadFileService::uploadName(const OfflineUpload &upload, const Clock &clock)
{
    QString ext = offline::mimeSubtype(upload.secondFile.value_or(QString()));
    // An mp4 subtype is named mp3, so a recording titled "note" becomes "note.mp3". This changes
    // the name only, not the content.
    ext.replace(QStringLiteral("mp4"), QStringLiteral("mp3"));
    // Made safe a second time as a whole, because the extension was added after the title was
    // cleaned.
    return offline::safeFileName(titre(upload.eventData, clock) + QLatin1Char('.') + ext, clock);
}

QString ProcessUploadFileService::documentName(const Document &document, const Clock &clock)
{
    const QString nom = offline::safeFileName(document.nom.value_or(QString()), clock);
    const QString type = document.type.value_or(QString());
    // Without a dot lastIndexOf gives -1, so the whole name is compared. With type "pdf",
    // "plan.pdf" stays and "plan" becomes "plan.pdf". The comparison is case-sensitive, so
    // "plan.PDF" gets the ending added.
    const QString after = nom.mid(nom.lastIndexOf(QLatin1Char('.')) + 1);
    if (after == type)
        return nom;
    return offline::safeFileName(nom + QLatin1Char('.') + type, clock);
}

QList<ProcessFile> ProcessUploadFileService::saveLocalFile(const OfflineUpload &upload,
                                                           const ValueMap &uploadMap,
                                                           const OfflineFileFrame &frame,
                                                           const std::optional<QString> &type,
                                                           const Clock &clock)
{
    const QString name = uploadName(upload, clock);
    const std::optional<QString> source = offline::fileToBase64(upload.sourceFile);
    const std::optional<QString> second = offline::fileToBase64(upload.secondFile);
    // One id serves the key, the display file and the list entry; the form later passes it back to
    // find or delete the queued file.
    const qint64 localId = offline::nextLocalId(clock);
    // The second file is preferred to the source, the same choice getFileFromLocal makes when it
    // reads the record.
    const std::optional<QString> path = writeDisplayFile(localId, name, second ? second : source);

    ValueMap record;
    // For a recording the second file is also the main content; for other uploads "file" stays the
    // untouched source and "drawedFile" holds the version drawn on it.
    record.insert("file", textOrNull(upload.uploadType == kRecordingUpload ? second : source));
    record.insert("drawedFile", textOrNull(second));
    record.insert("uploadType", upload.uploadType);
    record.insert("map", uploadMap);
    record.insert("id", localId);
    record.insert("name", name);
    record.insert("type", textOrNull(type));
    record.insert("metricId", upload.elementId);
    record.insert("stepId", frame.stepId);
    record.insert("tracks", upload.eventData.value("tracks"));
    record.insert("processId", frame.processId);
    files().put(MapKey(offline::fileKey(frame.processId, upload.elementId, localId)),
                std::move(record));

    // The frame's list is copied and extended, so the caller has to take the returned list to see
    // the new file.
    QList<ProcessFile> out = frame.processFiles;
    out.append(localFile(localId, frame.stepId, name, path, upload.elementId));
    return out;
}

QList<ProcessFile> ProcessUploadFileService::saveLocalPDF(qint64 processId, qint64 elementId,
                                                          const ValueMap &attachBody, qint64 fileId,
                                                          const OfflineFileFrame &frame,
                                                          const QList<Document> &documents,
                                                          const Clock &clock)
{
    const qint64 localId = offline::nextLocalId(clock);
    // Holds the attach request and no file content, so getFileFromLocal finds nothing to write for
    // such an entry.
    ValueMap record;
    record.insert("map", attachBody);
    record.insert("id", localId);
    record.insert("type", "pdf");
    record.insert("processId", processId);
    record.insert("metricId", elementId);
    files().put(MapKey(offline::fileKey(processId, elementId, localId)), std::move(record));

    QList<ProcessFile> out = frame.processFiles;
    // The entry is queued whether or not a document matches; without a match the list comes back
    // unchanged. The shown path is the document's own, as no display file is written here.
    for (const Document &d : documents) {
        if (d.file && d.file->id == fileId) {
            out.append(localFile(localId, frame.stepId, documentName(d, clock),
                                 d.file->path.value_or(QString()), elementId));
            break;
        }
    }
    return out;
}

QList<ProcessFile> ProcessUploadFileService::updateLocalFile(qint64 fileId,
                                                             const OfflineFileUpdate &update,
                                                             const ValueMap &updateMap,
                                                             const OfflineFileFrame &frame,
                                                             const Clock &clock)
{
    const QString name = offline::safeFileName(
            titre(update.eventData, clock) + QLatin1Char('.')
                    + offline::mimeSubtype(update.sourceFile.value_or(QString())),
            clock);
    const std::optional<QString> source = offline::fileToBase64(update.sourceFile);
    const std::optional<QString> drawn = offline::fileToBase64(update.drawnFile);
    // Keeps the existing file id instead of drawing a new local one, so the display file and the
    // queue entry belong to the file being changed.
    const std::optional<QString> path = writeDisplayFile(fileId, name, drawn ? drawn : source);
    // A file without an element is keyed under 0, as in updateLocalRecorder. A later lookup must
    // use the same element id to find the entry.
    const qint64 elementId = update.file.metriqueId.value_or(0);

    ValueMap record;
    record.insert("file", textOrNull(source));
    record.insert("drawedFile", textOrNull(drawn));
    record.insert("uploadType", 1);
    record.insert("map", updateMap);
    record.insert("id", fileId);
    record.insert("name", name);
    record.insert("type", "image");
    record.insert("metricId", elementId);
    record.insert("stepId", frame.stepId);
    record.insert("tracks", update.eventData.value("tracks"));
    record.insert("processId", frame.processId);
    // The replay sends this as an update of the stored file, which it names by its file id.
    record.insert("isDrawingUpdate", true);
    record.insert("fileId", update.file.file ? Value(update.file.file->id) : Value());
    // Updating the same file twice offline leaves one entry, with the latest content.
    files().put(MapKey(offline::fileKey(frame.processId, elementId, fileId)), std::move(record));

    // The old version is left out and the new one added at the end, so the file moves to the last
    // place in the list.
    QList<ProcessFile> out;
    for (const ProcessFile &f : frame.processFiles) {
        if (f.id != fileId)
            out.append(f);
    }
    out.append(localFile(fileId, frame.stepId, name, path, elementId));
    return out;
}

void ProcessUploadFileService::updateLocalRecorder(qint64 fileId, const ProcessFile &file,
                                                   const std::optional<QString> &recording,
                                                   const ValueMap &recorderMap, qint64 processId)
{
    // Null when there is no recording or it cannot be read.
    const Value drawn = textOrNull(offline::fileToBase64(recording));
    const MapKey key(offline::fileKey(processId, file.metriqueId.value_or(0), fileId));
    // Decides between changing a queued entry and starting one. A recording still waiting to be
    // uploaded must stay a new file with its own name and body.
    std::optional<ValueMap> record = files().get(key);
    if (!record) {
        ValueMap fresh;
        fresh.insert("drawedFile", drawn);
        fresh.insert("map", recorderMap);
        // Tells saveLocalRemoval that the server has this file, so that deleting it later queues a
        // removal instead of just dropping the entry.
        fresh.insert("isUpdate", true);
        fresh.insert("name", file.file ? file.file->nom.value_or(QString()) : QString());
        fresh.insert("uploadType", kRecordingUpload);
        record = std::move(fresh);
    } else {
        // Only the content is exchanged: the queued body stays and recorderMap is not used on this
        // path.
        record->insert("drawedFile", drawn);
    }
    files().put(key, std::move(*record));
}

// Drops the queued entry and leaves no removal for the server; saveLocalRemoval is the one that
// queues it.
void ProcessUploadFileService::deleteLocalFile(qint64 fileId, qint64 processId, qint64 elementId)
{
    const MapKey key(offline::fileKey(processId, elementId, fileId));
    if (files().get(key))
        files().remove(key);
}

// Gives true when a removal was queued for the server, and false when dropping the queued entry
// settled it.
bool ProcessUploadFileService::saveLocalRemoval(qint64 fileId, qint64 processId, qint64 elementId)
{
    const MapKey key(offline::fileKey(processId, elementId, fileId));
    const std::optional<ValueMap> queued = files().get(key);
    // A new file or a linked document still queued never reached the server: dropping it is all.
    if (queued && !queued->value("isUpdate").toBool()
        && !queued->value("isDrawingUpdate").toBool()) {
        files().remove(key);
        return false;
    }
    // Under the file's own key, so it replaces an update of that file still queued.
    ValueMap record;
    // The new record replaces the old one whole, so no content or update flag of an earlier change
    // remains beside the removal.
    record.insert("type", "remove");
    record.insert("id", fileId);
    record.insert("processId", processId);
    record.insert("metricId", elementId);
    files().put(key, std::move(record));
    return true;
}

// Writes the queued content to disk on every call and gives that path; none when there is no entry
// or it holds no content.
std::optional<QString> ProcessUploadFileService::getFileFromLocal(qint64 fileId, qint64 processId,
                                                                  qint64 elementId,
                                                                  const Clock &clock)
{
    const std::optional<ValueMap> record
            = files().get(MapKey(offline::fileKey(processId, elementId, fileId)));
    if (!record)
        return std::nullopt;
    // The drawn or recorded file is what the form shows; the source when there is none.
    Value image = record->value("drawedFile");
    if (!image.isText())
        image = record->value("file");
    if (!image.isText())
        return std::nullopt;
    const QString name = offline::safeFileName(record->value("name").toText(), clock);
    // Uses the same name pattern as writeDisplayFile, so a display file that has gone missing is
    // made again from the queue.
    return offline::writeOfflineFile(QStringLiteral("%1_%2").arg(fileId).arg(name),
                                     offline::base64ToBytes(image.toText()));
}

// Reads "file" alone, unlike getFileFromLocal, so the result points to the source and its tracks
// are handed over separately.
std::optional<Fichier> ProcessUploadFileService::getFichierFromLocal(qint64 fileId,
                                                                     qint64 processId,
                                                                     qint64 elementId,
                                                                     const Clock &clock)
{
    const std::optional<ValueMap> record
            = files().get(MapKey(offline::fileKey(processId, elementId, fileId)));
    if (!record)
        return std::nullopt;
    // Stays unset when the entry has no source content; the Fichier is still returned with its
    // name and tracks.
    std::optional<QString> path;
    const QString name = offline::safeFileName(record->value("name").toText(), clock);
    if (record->value("file").isText())
        path = offline::writeOfflineFile(QStringLiteral("%1_%2").arg(fileId).arg(name),
                                         offline::base64ToBytes(record->value("file").toText()));
    Fichier f;
    // The id is the current time in milliseconds and differs between calls; fileId is the one that
    // leads back to the queued entry.
    f.id = clock.nowMs();
    f.fileId = record->value("id").isInt() ? std::optional(record->value("id").toInt())
                                           : std::nullopt;
    f.metriqueId = elementId;
    f.nom = record->value("name").toText();
    f.path = path;
    for (const Value &t : record->value("tracks").toList()) {
        // Works on a copy, so the stored record keeps its tracks as they were queued.
        ValueMap track = t.toMap();
        const QString type = track.value("type").toText();
        // Image and pdf tracks point to the file just written, or get a null path when none was;
        // tracks of other types keep what they had.
        if (type == u"image" || type == u"pdf")
            track.insert("path", textOrNull(path));
        f.tracks.append(track);
    }
    return f;
}

} // namespace tarvik
