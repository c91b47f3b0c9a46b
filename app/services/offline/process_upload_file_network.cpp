/*
 * Downloads a process file and gives the path of the copy written on the device. When the server
 * cannot be reached it falls back to the file still queued locally, and in the remaining cases it
 * gives back the path it was called with.
 */
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_files.h"
#include "services/offline/process_upload_file_service.h"

#include <QCryptographicHash>
#include <QDir>

#include <stdexcept>

namespace tarvik {

QCoro::Task<QString> ProcessUploadFileService::loadNetwork(ProcessRepository &repo, qint64 fileId,
                                                           qint64 elementId, QString path,
                                                           qint64 processId)
{
    const SystemClock clock;
    QByteArray bytes;
    // Has three states: unset when the bytes arrived, true for a socket error, false when the API
    // call failed in another way. An exception that is not an ApiError passes through to the
    // caller.
    std::optional<bool> unreachable;
    try {
        bytes = co_await repo.getProcessFile(fileId, elementId);
    } catch (const ApiError &e) {
        unreachable = e.isSocketError();
    }
    if (!unreachable) {
        // Kept by the whole address, in a folder of its own, so that two processes'
        // "IMG_0001.jpg" are two files. The base name comes from the server's path: it must not
        // leave that folder.
        const QByteArray address = QByteArray::number(fileId) + '/' + QByteArray::number(elementId)
                + '/' + path.toUtf8();
        // The first 32 hex digits of the hash name the folder, so the same file always returns to
        // the same place and the server's path adds no subfolders.
        const QString folder = QStringLiteral("downloads/")
                + QString::fromLatin1(QCryptographicHash::hash(address, QCryptographicHash::Sha256)
                                              .toHex()
                                              .left(32));
        QDir(offline::offlineFolder()).mkpath(folder);
        const QString name = folder + QLatin1Char('/') + offline::safeFileName(path, clock);
        const std::optional<QString> written = offline::writeOfflineFile(name, bytes);
        if (!written)
            throw std::runtime_error("the downloaded process file could not be written");
        co_return *written;
    }
    // The queued copy is tried only when the network failed; after another API error the path is
    // given back unchanged.
    if (*unreachable) {
        if (std::optional<QString> local = getFileFromLocal(fileId, processId, elementId, clock))
            co_return *local;
    }
    co_return path;
}

} // namespace tarvik
