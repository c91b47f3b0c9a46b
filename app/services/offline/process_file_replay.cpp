/*
 * Replays queued file work of processes: new files, documents, updates of recordings and drawings,
 * and removals. The queue lists the entries whose kind it can tell, and sending reads the entry
 * again by its key and passes it to the method for that kind. Each of these calls the server first
 * and erases the queued entry only after an acceptable answer, so a failure leaves it for another
 * try. Except for drawing updates, the file list of the process is then published again if that
 * process is open. When a process gets its server id, the entries that name its local id are
 * rewritten and moved.
 */
#include "config/api_client.h"
#include "core/log.h"
#include "core/own_files.h"
#include "core/translation_service.h"
#include "repositories/fichier_repository.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_files.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_upload_file_service.h"
#include "services/offline/queue_replay.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include <stdexcept>

namespace tarvik {

namespace {

using offline::QueuedWork;
using offline::ReplayView;
using offline::WorkOutcome;

enum class FileKind { unknown, document, recordingUpdate, drawingUpdate, newFile, removal };

// The type is judged before the flags. "pdf" and "remove" decide at once, and a type other than
// null or "image" is unknown. For the rest, isUpdate wins over isDrawingUpdate, and an entry with
// neither flag is a new file.
FileKind queuedFileKind(const ValueMap &entry)
{
    const Value &type = entry.value("type");
    if (type.isText() && type.toText() == u"pdf")
        return FileKind::document;
    if (type.isText() && type.toText() == u"remove")
        return FileKind::removal;
    if (!type.isNull() && !(type.isText() && type.toText() == u"image"))
        return FileKind::unknown;
    if (entry.value("isUpdate").toBool())
        return FileKind::recordingUpdate;
    if (entry.value("isDrawingUpdate").toBool())
        return FileKind::drawingUpdate;
    return FileKind::newFile;
}

// The files of one entry, each in a folder of its own under a new folder of the user's work
// folder that goes with this object, whatever the outcome. Names come from queued text: only
// their safe base name is used.
class EntryFiles
{
public:
    // The written file's path; empty when there is no base64 text to write.
    QString write(const char *folder, const QString &name, const Value &base64)
    {
        if (!base64.isText())
            return QString();
        // Made at the first write, so an entry without content creates no folder, and later writes
        // of the same entry share it.
        if (!m_dir)
            m_dir = newOwnWorkDir(QStringLiteral("tarvik_replay_"));
        // A subfolder per role keeps a drawn and a picked file of the same name from landing on
        // the same path.
        const QString dir = m_dir->filePath(QString::fromLatin1(folder));
        const SystemClock clock;
        const QString path = dir + QLatin1Char('/') + offline::safeFileName(name, clock);
        // The exception reaches send(), which turns it into a failure outcome.
        if (!QDir().mkpath(dir))
            throw std::runtime_error("no folder for a queued file");
        writeOwnFile(path, offline::base64ToBytes(base64.toText()));
        return path;
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// An answer worth the name: a map with something in it.
bool hasFileContent(const Value &answer)
{
    return answer.isMap() && !answer.toMap().isEmpty();
}

MultipartForm multipartOf(const ValueMap &fields)
{
    MultipartForm form;
    for (const auto &[key, value] : fields)
        form.addField(key.toString(), value);
    return form;
}

// The process id may stand in the key, in the entry itself or in the form fields under either
// spelling, so all four places are offered. Labels, the match with the open process and
// replaceId() rely on this same lookup.
QList<qint64> fileProcessIds(const MapKey &key, const ValueMap &entry)
{
    const Value &map = entry.value("map");
    return offline::entryProcessIds(
            key, {&entry.value("processId"), &map["process_id"], &map["processId"]});
}

const char16_t *fileWorkLabel(FileKind kind)
{
    switch (kind) {
    case FileKind::document:
        return u"Ajout d'un document au processus";
    case FileKind::recordingUpdate:
        return u"Modification d'un enregistrement du processus";
    case FileKind::drawingUpdate:
        return u"Modification d'un dessin du processus";
    case FileKind::removal:
        return u"Suppression d'un fichier du processus";
    case FileKind::newFile:
    // read() skips unknown entries before it asks for a label, so the general text below serves
    // new files.
    case FileKind::unknown:
        break;
    }
    return u"Ajout d'un fichier au processus";
}

// The open process of the entry with its placeholder `placeholderId` replaced by the server's
// file.
void showFileInPlace(const ReplayView &view, const QList<qint64> &processIds, qint64 placeholderId,
                     const ProcessFile &file)
{
    const std::optional<Process> open = view.open();
    // With no process open, or another one, there is nothing to redraw; the upload itself is
    // already done.
    if (!offline::isOpenProcess(open, processIds))
        return;
    QList<ProcessFile> files;
    for (const ProcessFile &f : open->processFiles) {
        if (f.id != placeholderId)
            files.append(f);
    }
    // The server's file goes to the end, not to the placeholder's position: files 3, -1, 8 with
    // placeholder -1 and server file 42 become 3, 8, 42. It is added even when the placeholder is
    // no longer in the list.
    files.append(file);
    Process::Changes changes;
    changes.processFiles = std::move(files);
    view.publish(std::nullopt, open->copyWith(changes));
}

// One queue serves every kind of file work because all of it lives in the same box. The process
// box is held by reference and must outlive the queue; it is used only for labels.
class FileQueue final : public offline::ReplayQueue
{
public:
    FileQueue(ApiClient &api, ProcessBox &processes, offline::ReplayViewSource view)
        : m_processes(api), m_files(api), m_processBox(processes), m_view(std::move(view))
    { }

    QString name() const override { return offline::kFileQueue; }
    QString title() const override { return uiText(u"Fichiers"); }
    QStringList boxes() const override { return {QString::fromLatin1(offline::kFileBox)}; }

    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        for (const auto &[key, value] : offline::OfflineQueue(offline::kFileBox).entries()) {
            const FileKind kind = value.isMap() ? queuedFileKind(value.toMap()) : FileKind::unknown;
            // A removal is sent by its "id" alone, so without an integer there it counts as
            // unreadable. Skipped entries stay in the box and are reported in the log.
            if (kind == FileKind::unknown || (kind == FileKind::removal && !value["id"].isInt())) {
                qCWarning(lcOffline)
                        << "Queued file that cannot be read left stored:" << key.toString();
                continue;
            }
            const QList<qint64> processes = fileProcessIds(key, value.toMap());
            QueuedWork w;
            w.key = key;
            w.stored = value;
            w.about = offline::processWork(processes);
            // value(0) gives 0 when no process id was found, so an empty list is not read out of
            // range.
            w.label = offline::processWorkLabel(m_processBox, fileWorkLabel(kind),
                                                processes.value(0));
            out.append(std::move(w));
        }
        return out;
    }

    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        // The entry is read again because it may have been changed or removed since read() listed
        // it; `work.stored` is not what gets sent.
        const std::optional<ValueMap> entry
                = offline::OfflineQueue(offline::kFileBox).get(work.key);
        if (!entry)
            co_return WorkOutcome::gone();
        // This snapshot is both what is sent and what the box is compared with afterwards. If the
        // entry is queued anew during the upload, the two differ and the newer one stays.
        const Value stored(*entry);
        // Each method is awaited inside the try, so an exception thrown while it runs, from
        // writing a file or from the server, is caught here and becomes an outcome.
        try {
            switch (queuedFileKind(*entry)) {
            case FileKind::unknown:
                co_return WorkOutcome::kept(QStringLiteral("unknown kind of queued file"));
            case FileKind::document:
                co_return co_await sendDocument(work.key, stored);
            case FileKind::recordingUpdate:
                co_return co_await sendRecordingUpdate(work.key, stored);
            case FileKind::drawingUpdate:
                co_return co_await sendDrawingUpdate(work.key, stored);
            case FileKind::newFile:
                co_return co_await sendNewFile(work.key, stored);
            case FileKind::removal:
                co_return co_await sendRemoval(work.key, stored);
            }
        } catch (...) {
            co_return WorkOutcome::ofFailure(std::current_exception());
        }
        co_return WorkOutcome::kept(QStringLiteral("unknown kind of queued file"));
    }

    QCoro::Task<void> replaceId(offline::WorkRef local, qint64 server) override
    {
        if (local.kind != offline::kProcessWork)
            co_return;
        // The loop works on a list taken beforehand, since moving entries changes the box.
        const auto entries = offline::OfflineQueue(offline::kFileBox).entries();
        for (const auto &[key, value] : entries) {
            if (!value.isMap() || !fileProcessIds(key, value.toMap()).contains(local.id))
                continue;
            ValueMap entry = value.toMap();
            // Only fields equal to the local id are rewritten: with local -5 and server 812, a
            // "processId" of -5 becomes 812 and any other value stays.
            if (entry.value("processId") == Value(local.id))
                entry.insert("processId", server);
            if (entry.value("map").isMap()) {
                // Only the fields the form put there: the upload sends every one of them.
                ValueMap map = entry.value("map").toMap();
                for (const char *field : {"process_id", "processId"}) {
                    if (map.value(field) == Value(local.id))
                        map.insert(field, server);
                }
                entry.insert("map", Value(std::move(map)));
            }
            // A text key may contain the local id and is rebuilt with the server's; a key that is
            // not text stays the same, and only the value changes.
            const MapKey moved = key.isText()
                    ? MapKey(offline::keyUnderServerId(key.toText(), local.id, server))
                    : key;
            const Value rewritten(std::move(entry));
            co_await offline::moveQueued(offline::kFileBox, key, moved, rewritten);
        }
    }

    // Erases without comparing, unlike the send methods: the entry goes even if it changed since
    // it was read.
    QCoro::Task<void> discard(QueuedWork work) override
    {
        co_await offline::eraseQueued(offline::kFileBox, work.key);
    }

private:
    // Without a source this gives a default view, so callers need no check. It is called after the
    // upload, so that it reflects what is open then and not when sending began.
    ReplayView view() const { return m_view ? m_view() : ReplayView{}; }

    // Key and value are taken by copy because `e` refers into `stored` across the awaits; a
    // reference to the caller's value could end before the coroutine does. The other send methods
    // follow the same pattern.
    QCoro::Task<WorkOutcome> sendDocument(MapKey key, Value stored)
    {
        const ValueMap &e = stored.toMap();
        MultipartForm form = multipartOf(e.value("map").toMap());
        const std::optional<ProcessFile> file
                = co_await m_processes.uploadFileProcess(std::move(form));
        if (!file)
            co_return WorkOutcome::kept(QStringLiteral("the server answered without the document"));
        // Erased before the display is touched, so a document the server already has is not
        // uploaded again because of what happens while showing it.
        co_await offline::eraseQueuedIfUnchanged(offline::kFileBox, key, stored);
        showFileInPlace(view(), fileProcessIds(key, e), e.value("id").toInt(), *file);
        co_return WorkOutcome::sent();
    }

    QCoro::Task<WorkOutcome> sendRecordingUpdate(MapKey key, Value stored)
    {
        const ValueMap &e = stored.toMap();
        // Must stay alive until the upload has been awaited, since the written file goes away with
        // it.
        EntryFiles files;
        const QString recording
                = files.write("recording", e.value("name").toText(), e.value("drawedFile"));
        ValueMap fields = e.value("map").toMap();
        const Value answer = co_await m_files.updateRecorder(std::move(fields), recording);
        if (!hasFileContent(answer))
            co_return WorkOutcome::kept(QStringLiteral("the server answered without the file"));
        const ValueMap &a = answer.toMap();
        const Asset asset = Asset::fromJson(offline::uploadedFileRecord(a));
        co_await offline::eraseQueuedIfUnchanged(offline::kFileBox, key, stored);
        const ReplayView shown = view();
        const std::optional<Process> open = shown.open();
        // The entry is already erased here, so an answer without an integer id or a process that
        // is not open only skips the redraw, and the work still counts as sent.
        if (!a.value("id").isInt() || !offline::isOpenProcess(open, fileProcessIds(key, e)))
            co_return WorkOutcome::sent();
        QList<ProcessFile> list = open->processFiles;
        for (ProcessFile &f : list) {
            // The file is matched by the id in the answer and changed in place, so the list keeps
            // its order. If no file has that id, the list is published unchanged.
            if (f.id == a.value("id").toInt())
                f = f.copyWidth(asset);
        }
        Process::Changes changes;
        changes.processFiles = std::move(list);
        shown.publish(std::nullopt, open->copyWith(changes));
        co_return WorkOutcome::sent();
    }

    // Sent as an update of the stored file, as the form sends it online; the placeholder keeps
    // showing the drawing until the process is loaded again.
    QCoro::Task<WorkOutcome> sendDrawingUpdate(MapKey key, Value stored)
    {
        const ValueMap &e = stored.toMap();
        // The fields are picked one by one instead of sending the form map whole; from that map
        // only "geoData" is taken.
        ValueMap fields;
        fields.insert("id", e.value("id"));
        fields.insert("metricId", e.value("metricId"));
        fields.insert("fileId", e.value("fileId"));
        fields.insert("description", "drawer");
        fields.insert("geoData", e.value("map")["geoData"]);
        fields.insert("tracks", e.value("tracks"));
        EntryFiles files;
        const QString drawn = files.write("drawn", e.value("name").toText(), e.value("drawedFile"));
        const Value answer = co_await m_files.updateProcessFichier(std::move(fields), drawn);
        if (!hasFileContent(answer))
            co_return WorkOutcome::kept(QStringLiteral("the server answered without the file"));
        co_await offline::eraseQueuedIfUnchanged(offline::kFileBox, key, stored);
        co_return WorkOutcome::sent();
    }

    QCoro::Task<WorkOutcome> sendNewFile(MapKey key, Value stored)
    {
        const ValueMap &e = stored.toMap();
        const QString name = e.value("name").toText();
        EntryFiles files;
        // Either content may be absent, which gives an empty path. Both are written under the same
        // name, in separate folders.
        const QString drawn = files.write("drawn", name, e.value("drawedFile"));
        QString picked = files.write("picked", name, e.value("file"));
        // Without a picked file the drawn one goes alone.
        if (picked.isEmpty())
            picked = drawn;
        const Value &kind = e.value("uploadType");
        // An upload type that is missing or not an integer is sent as 0.
        const int uploadKind = kind.isInt() ? int(kind.toInt()) : 0;
        ValueMap fields = e.value("map").toMap();
        Value answer = co_await m_files.uploadProcessFichier(picked, std::move(fields), drawn,
                                                             uploadKind);
        // This check also has to come before answer.map() below, which needs the answer to be a
        // map.
        if (!hasFileContent(answer))
            co_return WorkOutcome::kept(QStringLiteral("the server answered without the file"));
        ValueMap &a = answer.map();
        // The step and metric come from the queued entry, not from the answer, and must be in the
        // map before ProcessFile::fromJson reads it.
        a.insert("stepId", e.value("stepId"));
        a.insert("metriqueId", e.value("metricId"));
        a.insert("file", offline::uploadedFileRecord(a));
        const ProcessFile file = ProcessFile::fromJson(a);
        co_await offline::eraseQueuedIfUnchanged(offline::kFileBox, key, stored);
        // The entry's own "id" is that of the placeholder shown since the file was added offline.
        showFileInPlace(view(), fileProcessIds(key, e), e.value("id").toInt(), file);
        co_return WorkOutcome::sent();
    }

    // A file removed offline; the open process may have shown it again since, from the server.
    QCoro::Task<WorkOutcome> sendRemoval(MapKey key, Value stored)
    {
        const ValueMap &e = stored.toMap();
        const qint64 id = e.value("id").toInt();
        // Stays empty unless the server confirms the removal or answers 404, and only a filled
        // value lets the entry be erased. A 404 thus ends as sent, while an error such as 500 is
        // rethrown to send().
        std::optional<qint64> removed;
        try {
            removed = co_await m_processes.removeFileProcess(id);
        } catch (const ApiError &failure) {
            // Already gone on the server (removed elsewhere meanwhile): what was asked is done.
            if (failure.status() != 404)
                throw;
            qCInfo(lcOffline) << "Queued removal of a file the server no longer has:"
                              << key.toString();
            removed = id;
        }
        // Not known to be done: it goes again.
        if (!removed)
            co_return WorkOutcome::kept(QStringLiteral("the server answered without content"));
        co_await offline::eraseQueuedIfUnchanged(offline::kFileBox, key, stored);
        const ReplayView shown = view();
        const std::optional<Process> open = shown.open();
        if (!offline::isOpenProcess(open, fileProcessIds(key, e)))
            co_return WorkOutcome::sent();
        QList<ProcessFile> files;
        for (const ProcessFile &f : open->processFiles) {
            if (f.id != id)
                files.append(f);
        }
        // Published only if a file was really dropped. Usually the list no longer holds it, and
        // both sizes are then equal.
        if (files.size() != open->processFiles.size()) {
            Process::Changes changes;
            changes.processFiles = std::move(files);
            shown.publish(std::nullopt, open->copyWith(changes));
        }
        co_return WorkOutcome::sent();
    }

    ProcessRepository m_processes;
    FichierRepository m_files;
    ProcessBox &m_processBox;
    // Kept as a function rather than a view, so each use asks for the current one; it may be
    // empty, which view() handles.
    offline::ReplayViewSource m_view;
};

} // namespace

namespace offline {

// The replay shares ownership of the queue, but `processes` is only referenced and has to live as
// long as the queue. kFileOrder sets its place among the other queues.
void addFileQueue(OfflineReplay &replay, ApiClient &api, ProcessBox &processes,
                  ReplayViewSource view)
{
    replay.addQueue(kFileOrder, std::make_shared<FileQueue>(api, processes, std::move(view)));
}

} // namespace offline

} // namespace tarvik
