/*
 * Checks, shrinks, decodes, downloads and stores pictures. The small helpers at the top do the
 * plain reading, decoding and atomic writing; a null image from decoding is the failure signal,
 * which callers turn into an exception or an unchanged path. Network fetches go through
 * plainDownload, which sets up its own manager for each call and so shares no state between calls.
 * The coroutines take their arguments by value, so these stay alive in the coroutine frame across
 * a suspension.
 */
#include "components/shared/image/image_utils.h"

#include "core/exception_text.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/own_files.h"
#include "core/translation_service.h"
#include "services/offline/offline_files.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QCoroNetworkReply>

#include <memory>
#include <stdexcept>
#include <string>

namespace tarvik {

namespace {

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
                QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

// The format is detected from the content, since a buffer has no file suffix to go by. The reader
// opens the buffer itself, and bytes it cannot decode give a null image rather than an exception.
QImage decoded(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    return reader.read();
}

// QSaveFile writes to a temporary file and commit() renames it over the target, so a failed write
// leaves the old content in place.
void writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
                QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace

// 13,631,488 bytes divide to exactly 13.0 and pass; one byte more is refused.
bool exceedsImportLimit(qint64 bytes)
{
    return double(bytes) / 1024.0 / 1024.0 > 13.0;
}

void checkLimitSize(Notify &notify, const QString &path, const std::function<void()> &refused,
                    const std::function<void()> &accepted)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
                QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    if (exceedsImportLimit(file.size())) {
        // Either callback may be empty; calling an empty std::function would throw.
        if (refused)
            refused();
        notify.showMessageDialog(QString(),
                                 uiText(u"Le document ne peut pas être importé car sa taille est "
                                        u"supérieure à 13Mo"));
        return;
    }
    if (accepted)
        accepted();
}

// The longer side becomes 1000 and the other follows in proportion, rounded down: 4000 × 3000
// gives 1000 × 750. A square takes the last branch. The product is computed in 64 bits because a
// side above 2,147,483 times 1000 would overflow an int.
QSize downscaledSize(QSize size)
{
    const int w = size.width();
    const int h = size.height();
    if (w < 1000 && h < 1000)
        return size;
    if (w > h)
        return QSize(1000, int(qint64(h) * 1000 / w));
    return QSize(int(qint64(w) * 1000 / h), 1000);
}

QString resizeImage(const QString &path)
{
    // The file is read into memory and closed before decoding, so it can be replaced under the
    // same path further down.
    const QImage image = decoded(readWhole(path));
    if (image.isNull())
        return path;
    if (image.width() < 1000 && image.height() < 1000)
        return path;
    const QSize target = downscaledSize(image.size());
    const QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "PNG");
    writeWhole(path, png);
    return path;
}

QCoro::Task<QString> convertBase64ToFile(QString base64, QString name)
{
    auto bytes = QByteArray::fromBase64Encoding(base64.toLatin1(),
                                                QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        throw std::invalid_argument("Invalid Base64 text");
    const std::unique_ptr<QTemporaryDir> dir = newOwnWorkDir(QStringLiteral("tarvik_file_"));
    // The folder object is destroyed when this coroutine ends; with automatic removal left on, the
    // returned path would point into a deleted folder.
    dir->setAutoRemove(false);
    // The name comes from stored data: only its last segment names the file.
    const QString base = QFileInfo(QString(name).replace(u'\\', u'/')).fileName();
    // "a\b/c.png" gives "c.png"; a name that ends in a slash leaves an empty segment and becomes
    // "file".
    const QString path = dir->path() + u'/'
            + (base.isEmpty() || base == QLatin1String("..") ? QStringLiteral("file") : base);
    writeOwnFile(path, *bytes);
    co_return path;
}

std::optional<QString> trimAfterPublic(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    QString p = *path;
    p.replace(u'\\', u'/');
    const qsizetype at = p.indexOf(QLatin1String("public/"));
    if (at < 0)
        return std::nullopt;
    // 7 is the length of "public/": "srv\public\img\a.png" gives "img/a.png", and a path that ends
    // right there gives an empty string rather than none.
    return p.mid(at + 7);
}

// Judges by the name alone, ignoring case and surrounding spaces, so " Logo.SVG " counts.
bool isSVGImage(const QString &name)
{
    const QString n = name.trimmed().toLower();
    return n.size() >= 4 && n.endsWith(QLatin1String(".svg"));
}

QCoro::Task<QByteArray> plainDownload(QString url)
{
    auto *manager = new QNetworkAccessManager();
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(60'000);
    QNetworkReply *reply = manager->get(request);
    co_await reply;
    // Without an HTTP answer the attribute is unset and toInt() gives 0, which the first check
    // below tells apart from a real status.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const QString reason = reply->errorString();
    // Status, body and error text are taken out first, because the reply and its manager are freed
    // once control is back in the event loop.
    reply->deleteLater();
    manager->deleteLater();
    if (status == 0)
        throw DownloadError(status, "Download failed: " + reason.toStdString());
    if (status < 200 || status > 299)
        throw DownloadError(status, "Download failed: HTTP " + std::to_string(status));
    co_return body;
}

QCoro::Task<QString> fileFromImageUrl(QString url, QString folder)
{
    try {
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        makeOwnFolder(folder);
        const QByteArray body = co_await plainDownload(url);
        // The server names the file: only a plain name of it, inside the folder.
        const QString last = url.mid(url.lastIndexOf(u'/') + 1).section(u'?', 0, 0);
        // "pics/b.png?v=2" has been cut to "b.png" by now, before the name is made safe.
        const QString path = folder + u'/' + offline::safeFileName(last, SystemClock());
        writeOwnFile(path, body);
        co_return path;
    } catch (...) {
        qCWarning(lcUi) << "Picture not downloaded:" << exceptionText(std::current_exception());
    }
    co_return url;
}

namespace {

// The hash gives a fixed name of 64 hexadecimal characters, so a key that is very long or contains
// slashes still makes a valid file name.
QString cacheEntry(const QString &folder, const QString &key)
{
    return folder + u'/'
            + QString::fromLatin1(
                    QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// An entry that cannot be opened counts as missing, so the caller goes on instead of failing.
std::optional<QByteArray> cached(const QString &folder, const QString &key)
{
    QFile file(cacheEntry(folder, key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

QCoro::Task<std::optional<QByteArray>> getImage(std::optional<QString> address, QString key,
                                                QString apiHost, QString cacheFolder)
{
    if (!address)
        co_return std::nullopt;
    const QString url
            = address->startsWith(QLatin1String("http")) ? *address : apiHost + u'/' + *address;
    // An entry under the full address is returned as it stands, without decoding or scaling. It
    // hits, for example, when an earlier call stored its thumbnail with that address as the key.
    if (std::optional<QByteArray> done = cached(cacheFolder, url))
        co_return done;
    if (!QDir().mkpath(cacheFolder))
        throw std::runtime_error("The picture cache folder cannot be made");
    // The key may hold a downloaded body or a finished thumbnail; both are decoded and scaled
    // below, and a hit saves the download.
    std::optional<QByteArray> bytes = cached(cacheFolder, key);
    if (!bytes) {
        const QByteArray body = co_await plainDownload(url);
        writeWhole(cacheEntry(cacheFolder, key), body);
        bytes = body;
    }
    const QImage image = decoded(*bytes);
    if (image.isNull())
        throw std::runtime_error("The picture cannot be decoded");
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is stretched to exactly this size; another aspect ratio is neither cropped nor
    // padded.
    image.scaled(70, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
    // Overwrites the full-size body, so the small PNG is what stays under this key.
    writeWhole(cacheEntry(cacheFolder, key), png);
    co_return png;
}

// Gives the whole decoded image, from which the caller can read the size.
std::optional<QImage> getImageSize(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QImage image = decoded(bytes);
    if (image.isNull())
        throw std::runtime_error("The bytes are no image");
    return image;
}

// No step here suspends; an exception is kept in the task and raised where it is awaited.
QCoro::Task<QImage> getImgFromFile(QString path)
{
    const QImage image = decoded(readWhole(path));
    if (image.isNull())
        throw std::runtime_error(QStringLiteral("%1 is no image").arg(path).toStdString());
    co_return image;
}

} // namespace tarvik
