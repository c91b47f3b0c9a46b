#pragma once

// Image files and image data: the import size limit, the 1000-pixel downscale, Base64 files,
// temporary paths and decoding for painting.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tarvik {

class Notify;

// The import size limit: 13 MiB, refused when strictly above.
inline constexpr qint64 kImportSizeLimitBytes = 13LL * 1024 * 1024;
inline constexpr const char *kImportSizeLimitMessage
        = "Le document ne peut pas être importé car sa taille est supérieure à 13Mo";
bool exceedsImportLimit(qint64 bytes);

// Calls `refused` and then shows the limit notice when the file is larger than the limit, else
// calls `accepted`. Throws std::runtime_error when the file cannot be read; no callback runs then.
void checkLimitSize(Notify &notify, const QString &path, const std::function<void()> &refused,
                    const std::function<void()> &accepted);

// Rewrites the file as a PNG whose longer side is 1000 pixels when its width or height reaches
// 1000; other files, and files that are no image, stay as they are. Returns the path. Throws
// std::runtime_error when the rewritten file cannot be written.
QString resizeImage(const QString &path);
// The new size of an image of that size, or the same size when it stays.
QSize downscaledSize(QSize size);

// Writes the decoded Base64 bytes to `name` in a new folder of its own in the user's work
// folder (which a later start sweeps), readable by the user only. Throws std::invalid_argument
// on text that is not Base64, std::runtime_error on a write error.
QCoro::Task<QString> convertBase64ToFile(QString base64, QString name);

// The part of a server path after its first "public/" ("\" read as "/"); none without one.
std::optional<QString> trimAfterPublic(const std::optional<QString> &path);

bool isSVGImage(const QString &name);

// A plain GET that got no 2xx answer; `status` is 0 when no answer came.
class DownloadError : public std::runtime_error
{
public:
    DownloadError(int status, const std::string &what)
        : std::runtime_error(what), status(status) { }
    int status = 0;
};

// The body of a plain GET of the address (no shared hooks or cookies, a minute at most); throws
// DownloadError on any answer but a 2xx.
QCoro::Task<QByteArray> plainDownload(QString url);

// The picture at the address fetched with a plain GET (no shared hooks or cookies) into the
// documents folder under a safe form of the address's last part. Never throws: a failure gives
// the address itself, which names no local file.
QCoro::Task<QString> fileFromImageUrl(QString url, QString folder = {});

// A marker thumbnail: the picture at the address (below `apiHost` when it does not start with
// "http") as a 70 × 100 PNG. Downloads go through the disk cache in `cacheFolder` under `key`.
// None for no address; download and decode failures are thrown.
QCoro::Task<std::optional<QByteArray>> getImage(std::optional<QString> address, QString key,
                                                QString apiHost, QString cacheFolder);

// The decoded image of the bytes; none for no bytes. Throws std::runtime_error on bytes that are
// no image.
std::optional<QImage> getImageSize(const QByteArray &bytes);
// The decoded image of a file. Throws std::runtime_error when it cannot be read or decoded.
QCoro::Task<QImage> getImgFromFile(QString path);

} // namespace tarvik
