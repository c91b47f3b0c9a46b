#include "config/api_client.h"
#include "core/log.h"
#include "repositories/fichier_repository.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_files.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_upload_file_service.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace tarvik {

namespace {

using offline::ReplayOutcome;
using offline::ReplayView;

// What the replay sends through; both outlive it.
struct Repositories
{
    ProcessRepository &processes;
    FichierRepository &files;
};

enum class FileKind { unknown, document, recordingUpdate, drawingUpdate, newFile, removal };

FileKind kindOf(const ValueMap &entry)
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

// The files of one entry, each in a folder of its own under a new temporary folder that goes
// with this object. Names come from queued text: only their safe base name is used.
class EntryFiles
{
public:
    EntryFiles() : m_dir(QDir::tempPath() + QStringLiteral("/tarvik_replay_XXXXXX")) { }

    // The written file's path; empty when there is no base64 text to write.
    QString write(const char *folder, const QString &name, const Value &base64)
    {
        if (!base64.isText())
            return QString();
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder for a queued file");
        const QString dir = m_dir.filePath(QString::fromLatin1(folder));
        const SystemClock clock;
        const QString path = dir + QLatin1Char('/') + offline::safeFileName(name, clock);
        const QByteArray bytes = offline::base64ToBytes(base64.toText());
        QSaveFile f(path);
        if (!QDir().mkpath(dir) || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()
            || !f.commit())
            throw std::runtime_error("a queued file could not be written: "
                                     + f.errorString().toStdString());
        return path;
    }

private:
    QTemporaryDir m_dir;
};

// An answer worth the name: a map with something in it.
bool hasContent(const Value &answer)
{
    return answer.isMap() && !answer.toMap().isEmpty();
}

MultipartForm formOf(const ValueMap &fields)
{
    MultipartForm form;
    for (const auto &[key, value] : fields)
        form.addField(key.toString(), value);
    return form;
}

QList<qint64> processIdsOf(const MapKey &key, const ValueMap &entry)
{
    const Value &map = entry.value("map");
    return offline::entryProcessIds(
            key, {&entry.value("processId"), &map["process_id"], &map["processId"]});
}

// The open process with its placeholder `placeholderId` replaced by the server's file.
void showInPlace(const ReplayView &view, const QList<qint64> &processIds, qint64 placeholderId,
                 const ProcessFile &file)
{
    const std::optional<Process> open = view.open();
    if (!offline::isOpenProcess(open, processIds))
        return;
    QList<ProcessFile> files;
    for (const ProcessFile &f : open->processFiles) {
        if (f.id != placeholderId)
            files.append(f);
    }
    files.append(file);
    Process::Changes changes;
    changes.processFiles = std::move(files);
    view.publish(std::nullopt, open->copyWith(changes));
}

enum class Sent { removed, kept, skipped, stop };

void removeEntry(const MapKey &key, const Value &entry)
{
    offline::OfflineQueue(offline::kFileBox).removeSent({{key, entry}});
}

QCoro::Task<Sent> sendDocument(Repositories repos, MapKey key, Value entry, ReplayView view)
{
    const ValueMap &e = entry.toMap();
    ProcessRepository &repo = repos.processes;
    const std::optional<ProcessFile> file
            = co_await repo.uploadFileProcess(formOf(e.value("map").toMap()));
    if (!file)
        co_return Sent::kept;
    removeEntry(key, entry);
    showInPlace(view, processIdsOf(key, e), e.value("id").toInt(), *file);
    co_return Sent::removed;
}

QCoro::Task<Sent> sendRecordingUpdate(Repositories repos, MapKey key, Value entry, ReplayView view)
{
    const ValueMap &e = entry.toMap();
    EntryFiles files;
    const QString recording
            = files.write("recording", e.value("name").toText(), e.value("drawedFile"));
    FichierRepository &repo = repos.files;
    const Value answer = co_await repo.updateRecorder(e.value("map").toMap(), recording);
    if (!hasContent(answer))
        co_return Sent::stop;
    removeEntry(key, entry);
    const ValueMap &a = answer.toMap();
    const Asset asset = Asset::fromJson(offline::uploadedFileRecord(a));
    const std::optional<Process> open = view.open();
    if (!offline::isOpenProcess(open, processIdsOf(key, e)))
        co_return Sent::removed;
    QList<ProcessFile> list = open->processFiles;
    for (ProcessFile &f : list) {
        if (a.value("id").isInt() && f.id == a.value("id").toInt())
            f = f.copyWidth(asset);
    }
    Process::Changes changes;
    changes.processFiles = std::move(list);
    view.publish(StatusEnum::success, open->copyWith(changes));
    co_return Sent::removed;
}

// Sent as an update of the stored file, as the form sends it online; the placeholder keeps
// showing the drawing until the process is loaded again.
QCoro::Task<Sent> sendDrawingUpdate(Repositories repos, MapKey key, Value entry, ReplayView)
{
    const ValueMap &e = entry.toMap();
    ValueMap fields;
    fields.insert("id", e.value("id"));
    fields.insert("metricId", e.value("metricId"));
    fields.insert("fileId", e.value("fileId"));
    fields.insert("description", "drawer");
    fields.insert("geoData", e.value("map")["geoData"]);
    fields.insert("tracks", e.value("tracks"));
    EntryFiles files;
    const QString drawn = files.write("drawn", e.value("name").toText(), e.value("drawedFile"));
    FichierRepository &repo = repos.files;
    const Value answer = co_await repo.updateProcessFichier(std::move(fields), drawn);
    if (!hasContent(answer))
        co_return Sent::kept;
    removeEntry(key, entry);
    co_return Sent::removed;
}

QCoro::Task<Sent> sendNewFile(Repositories repos, MapKey key, Value entry, ReplayView view)
{
    const ValueMap &e = entry.toMap();
    const QString name = e.value("name").toText();
    EntryFiles files;
    const QString drawn = files.write("drawn", name, e.value("drawedFile"));
    QString picked = files.write("picked", name, e.value("file"));
    // Without a picked file the drawn one goes alone.
    if (picked.isEmpty())
        picked = drawn;
    const Value &kind = e.value("uploadType");
    FichierRepository &repo = repos.files;
    Value answer = co_await repo.uploadProcessFichier(picked, e.value("map").toMap(), drawn,
                                                      kind.isInt() ? int(kind.toInt()) : 0);
    if (!hasContent(answer))
        co_return Sent::kept;
    removeEntry(key, entry);
    ValueMap &a = answer.map();
    a.insert("stepId", e.value("stepId"));
    a.insert("metriqueId", e.value("metricId"));
    a.insert("file", offline::uploadedFileRecord(a));
    showInPlace(view, processIdsOf(key, e), e.value("id").toInt(), ProcessFile::fromJson(a));
    co_return Sent::removed;
}

// A file removed offline; the open process may have shown it again since, from the server.
QCoro::Task<Sent> sendRemoval(Repositories repos, MapKey key, Value entry, ReplayView view)
{
    const ValueMap &e = entry.toMap();
    const Value &id = e.value("id");
    if (!id.isInt()) {
        qCWarning(lcData) << "queued removal without a file id left queued:" << key.toString();
        co_return Sent::skipped;
    }
    ProcessRepository &repo = repos.processes;
    try {
        co_await repo.removeFileProcess(id.toInt());
    } catch (const ApiError &e) {
        // Already gone on the server (removed elsewhere meanwhile): what was asked is done, and
        // keeping the entry would stop every later replay at it.
        if (e.status() != 404)
            throw;
        qCInfo(lcData) << "queued removal of a file the server no longer has:" << key.toString();
    }
    removeEntry(key, entry);
    const std::optional<Process> open = view.open();
    if (!offline::isOpenProcess(open, processIdsOf(key, e)))
        co_return Sent::removed;
    QList<ProcessFile> files;
    for (const ProcessFile &f : open->processFiles) {
        if (f.id != id.toInt())
            files.append(f);
    }
    if (files.size() != open->processFiles.size()) {
        Process::Changes changes;
        changes.processFiles = std::move(files);
        view.publish(std::nullopt, open->copyWith(changes));
    }
    co_return Sent::removed;
}

QCoro::Task<Sent> send(Repositories repos, MapKey key, Value entry, ReplayView view)
{
    switch (kindOf(entry.toMap())) {
    case FileKind::unknown:
        qCWarning(lcData) << "queued file of an unknown type left queued:" << key.toString();
        co_return Sent::skipped;
    case FileKind::document:
        co_return co_await sendDocument(repos, std::move(key), std::move(entry), std::move(view));
    case FileKind::recordingUpdate:
        co_return co_await sendRecordingUpdate(repos, std::move(key), std::move(entry),
                                               std::move(view));
    case FileKind::drawingUpdate:
        co_return co_await sendDrawingUpdate(repos, std::move(key), std::move(entry),
                                             std::move(view));
    case FileKind::newFile:
        co_return co_await sendNewFile(repos, std::move(key), std::move(entry), std::move(view));
    case FileKind::removal:
        co_return co_await sendRemoval(repos, std::move(key), std::move(entry), std::move(view));
    }
    co_return Sent::stop;
}

QCoro::Task<ReplayOutcome> replay(Repositories repos, ReplayView view)
{
    QList<std::pair<MapKey, Value>> entries;
    try {
        for (auto &entry : offline::OfflineQueue(offline::kFileBox).entries()) {
            if (entry.second.isMap())
                entries.append(std::move(entry));
        }
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "queued files not read:" << e.what();
        view.publish(StatusEnum::error);
        co_return ReplayOutcome::failed;
    }
    if (entries.isEmpty())
        co_return ReplayOutcome::nothingQueued;
    view.publish(StatusEnum::loading);
    bool kept = false;
    for (const auto &[key, snapshot] : entries) {
        // As stored now: the process replay may have given it a server id meanwhile.
        const std::optional<ValueMap> stored = offline::OfflineQueue(offline::kFileBox).get(key);
        if (!stored)
            continue;
        const Value value(*stored);
        // Its process is not on the server yet: the upload would name a local id.
        if (offline::awaitsCreation(processIdsOf(key, value.toMap()))) {
            kept = true;
            continue;
        }
        Sent sent = Sent::kept;
        try {
            sent = co_await send(repos, key, value, view);
        } catch (const ApiError &e) {
            if (offline::stopsReplay(e)) {
                qCWarning(lcData) << "queued files not sent, server unreachable:" << e.what();
                view.publish(StatusEnum::error);
                co_return ReplayOutcome::failed;
            }
            // Refused, or answered with what cannot be read: this file stays for the next
            // replay, and those after it still go.
            qCWarning(lcData) << "queued file" << key.toString()
                              << "not sent, stays queued:" << e.what();
        } catch (const std::exception &e) {
            qCWarning(lcData) << "queued file" << key.toString()
                              << "not sent, stays queued:" << e.what();
        }
        if (sent == Sent::stop) {
            qCWarning(lcData) << "queued recording update answered without content:"
                              << key.toString() << "stays queued, replay stopped";
            view.publish(StatusEnum::error);
            co_return ReplayOutcome::failed;
        }
        if (sent == Sent::kept) {
            qCWarning(lcData) << "queued file not sent:" << key.toString() << "stays queued";
            kept = true;
        }
    }
    view.publish(kept ? StatusEnum::error : StatusEnum::success);
    co_return kept ? ReplayOutcome::someKept : ReplayOutcome::allSent;
}

offline::ReplayGate &fileReplayGate()
{
    static offline::ReplayGate g;
    return g;
}

} // namespace

QCoro::Task<ReplayOutcome> ProcessUploadFileService::syncFiles(ProcessRepository &processes,
                                                               FichierRepository &files,
                                                               ReplayView view)
{
    const Repositories repos{processes, files};
    return fileReplayGate().run([repos](ReplayView v) { return replay(repos, std::move(v)); },
                                std::move(view));
}

} // namespace tarvik
