/*
 * Turns what a routine's records say about files into things the program can show: attachment
 * records, display names, server addresses and local copies. attachmentAddress builds an address
 * below the server's host, and loadNetworkFile fetches an address into a folder once, then answers
 * from the disk. Row pictures take a stricter way: routinePicture decides between a file of this
 * device, an address at the company server and a refusal, and leaves the address check to
 * routinePictureAddress. What lasts between calls is the set of copies in the download folder.
 */
#include "modules/gamme_files/gamme_files.h"

#include "components/shared/custom_paint/drawing_save.h"
#include "components/shared/image/image_utils.h"
#include "core/log.h"
#include "core/own_files.h"
#include "models/routine/gamme_value.h"
#include "modules/gamme/gamme_log.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace tarvik {

QList<Fichier> routineAttachments(const ValueMap &rawData, qint64 controlId,
                                  const QString &modelKey)
{
    const ValueMap entry = gamme::routineEntry(rawData, controlId, modelKey);
    const Value &active = entry.value("gammeActive");
    QList<Fichier> out;
    for (const char *slot : {"fichier", "image"}) {
        const Value &file = active[MapKey(QString::fromLatin1(slot))];
        // A slot that is absent or holds no map is ordinary and skipped without a word; only a map
        // that fromJson rejects is logged.
        if (!file.isMap())
            continue;
        // Caught inside the loop, so an unreadable "fichier" does not cost the caller the "image".
        try {
            out.append(Fichier::fromJson(file.toMap()));
        } catch (const std::exception &e) {
            qCWarning(lcUiGamme) << "A routine attachment cannot be read:" << e.what();
        }
    }
    return out;
}

QString attachmentName(const Fichier &file)
{
    if (file.nom && !file.nom->isEmpty())
        return *file.nom;
    if (!file.path)
        return {};
    return QFileInfo(*file.path).completeBaseName();
}

std::optional<QString> openableExtension(const QString &path)
{
    // The search covers the whole path, not just the file name: "a.b/c" yields ".b/c", which is
    // not in the list and so does not open.
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    const QString extension = path.mid(dot);
    static const QStringList known{QStringLiteral(".jpg"),  QStringLiteral(".jpeg"),
                                   QStringLiteral(".png"),  QStringLiteral(".gif"),
                                   QStringLiteral(".webp"), QStringLiteral(".bmp"),
                                   QStringLiteral(".wbmp"), QStringLiteral(".pdf")};
    if (!known.contains(extension))
        return std::nullopt;
    return extension;
}

QString attachmentAddress(const QString &apiHost, const QString &path)
{
    const QUrl url(path);
    QStringList segments;
    // Only the path part counts, so a host, query or fragment is dropped, and doubled slashes
    // collapse: "docs//a%20b.pdf" becomes `apiHost` + "/docs/a b.pdf".
    for (const QString &segment : url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts))
        segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    return apiHost + u'/' + segments.join(u'/');
}

namespace {

int picturePortOf(const QUrl &url)
{
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

bool sameOriginAsServer(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
            && picturePortOf(a) == picturePortOf(b);
}

// The keys this device gives the pictures it keeps until they are sent: "<process>-<element>-<n>".
bool isLocalPictureKey(const Value &id)
{
    static const QRegularExpression key(QStringLiteral("^-?\\d+-\\d+-\\d+$"));
    // An id stored as a number does not match, nor does a text of two numbers; "-3-12-0" does, as
    // the first number may be negative.
    return id.isText() && key.match(id.toText()).hasMatch();
}

} // namespace

std::optional<QString> routinePictureAddress(const QString &apiHost, const QString &path)
{
    if (path.trimmed().isEmpty())
        return std::nullopt;
    const QUrl url(path.trimmed());
    // No scheme means a server path. Even "//other/x.png" stays at `apiHost`, as attachmentAddress
    // keeps just "/x.png".
    if (url.scheme().isEmpty())
        return attachmentAddress(apiHost, path);
    const QString scheme = url.scheme().toLower();
    if ((scheme == u"http" || scheme == u"https") && url.isValid()
        && sameOriginAsServer(url.adjusted(QUrl::RemoveUserInfo), QUrl(apiHost)))
        return path.trimmed();
    return std::nullopt;
}

RoutinePicture routinePicture(const QString &apiHost, const ValueMap &image)
{
    const Value &path = image.value("path");
    const QString text = path.isText() ? path.toText() : QString();
    // Both conditions must hold: a local key whose file is gone falls through to the server check
    // below.
    if (isLocalPictureKey(image.value("id")) && QFileInfo(text).isFile())
        return {PictureSource::device, text};
    if (std::optional<QString> address = routinePictureAddress(apiHost, text))
        return {PictureSource::server, std::move(*address)};
    // A record with an empty path is refused too, but silently.
    if (!text.isEmpty())
        qCWarning(lcUiGamme) << "A routine picture from elsewhere than the company server is "
                                "not shown";
    return {PictureSource::refused, QString()};
}

bool isPdfAttachment(const Fichier &file)
{
    return file.type == u"pdf";
}

QString routineFileFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
            + QStringLiteral("/tarvik_routine_files");
}

// Both strings are taken by value because the coroutine still needs `folder` and `path` after the
// download suspends it.
QCoro::Task<QString> loadNetworkFile(QString url, QString folder)
{
    makeOwnFolder(folder);
    // The whole address names the copy: one name in two folders of the server is two files.
    const QString path = cachedBackgroundPath(url, folder);
    // An existing copy is returned without asking the server, so a document changed under the same
    // address keeps its first copy.
    if (QFileInfo::exists(path))
        co_return path;
    QByteArray body;
    try {
        body = co_await plainDownload(url);
    } catch (const DownloadError &e) {
        throw std::runtime_error(
                "Failed to download file: "
                + (e.status > 0 ? std::to_string(e.status) : std::string(e.what())));
    }
    // Written once the whole body has arrived, so a failed download leaves no file for the check
    // above to find.
    writeOwnFile(path, body);
    co_return path;
}

} // namespace tarvik
