/*
 * Downloads plan pictures from the company server and keeps a copy of each on disk for use when
 * the server fails. An address is first reduced to a path on that server, then requested as bytes,
 * and the result is stored under a name hashed from the address. Reading prefers a fresh download
 * and turns to the copy only after certain failures. Failing to write a copy doesn't fail the
 * download.
 */
#include "repositories/plan_picture_repository.h"

#include "config/api_client.h"
#include "core/log.h"
#include "core/own_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <stdexcept>

namespace tarvik {

std::optional<QString> serverPathOf(const QString &apiHost, const QString &address)
{
    const QString text = address.trimmed();
    const bool absolute = text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (!absolute) {
        // A relative address has its leading slashes reduced to one: "plans/a.png" and
        // "//plans/a.png" both give "/plans/a.png", and an empty text gives "/".
        QString path = text;
        while (path.startsWith(u'/'))
            path.remove(0, 1);
        return u'/' + path;
    }
    // Every text starts with an empty one, so without the isEmpty() test an unset host would
    // accept any absolute address.
    if (apiHost.isEmpty() || !text.startsWith(apiHost, Qt::CaseInsensitive))
        return std::nullopt;
    const QString rest = text.mid(apiHost.size());
    if (rest.isEmpty())
        return QStringLiteral("/");
    // "https://host.example" must not take "https://host.example.org/..." for its own.
    if (rest.front() != u'/' && rest.front() != u'?')
        return std::nullopt;
    return rest.front() == u'/' ? rest : u'/' + rest;
}

namespace {

QString hostOf(const ApiClient &api)
{
    QString text = api.baseUrl().toString().trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// A plan the server no longer has, or no longer shows this user, is not shown from the copy.
bool servedFromCopy(const ApiError &error)
{
    return error.isSocketError() || error.status() >= 500;
}

// Empty when the system names no cache location; removeFolder() and keep() both test for that.
QString keptPictureFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/plan_pictures");
}

void removeFolder(const QString &path)
{
    QDir dir(path);
    // The test for an empty path matters: QDir takes an empty path as the working directory, which
    // would then be deleted.
    if (!path.isEmpty() && dir.exists() && !dir.removeRecursively())
        qCWarning(lcData) << "Plan pictures not all removed from" << dir.path();
}

} // namespace

void removeKeptPlanPictures()
{
    removeFolder(keptPictureFolder());
}

PlanPictureRepository::PlanPictureRepository(ApiClient &api, QString folder)
    : m_api(api), m_folder(std::move(folder))
{ }

QString PlanPictureRepository::folder() const
{
    return m_folder.isEmpty() ? keptPictureFolder() : m_folder;
}

// The SHA-256 in hex gives a fixed 64-character file name, so slashes and queries in the address
// never reach the file system. Spaces around the address don't change the name.
QString PlanPictureRepository::fileOf(const QString &address) const
{
    const QByteArray name
            = QCryptographicHash::hash(address.trimmed().toUtf8(), QCryptographicHash::Sha256)
                      .toHex();
    return folder() + u'/' + QString::fromLatin1(name);
}

bool PlanPictureRepository::has(const QString &address) const
{
    return QFile::exists(fileOf(address));
}

void PlanPictureRepository::keep(const QString &address, const QByteArray &bytes) const
{
    try {
        if (folder().isEmpty())
            throw OwnFolderError("the system names no folder for the program's files");
        makeOwnFolder(folder());
        writeOwnFile(fileOf(address), bytes);
    } catch (const std::exception &error) {
        // The plan still shows; it only will not offline.
        qCWarning(lcData) << "Plan picture not kept:" << error.what();
    }
}

// An address on another host throws before any request is sent. fetch() treats that and an empty
// answer like a server failure and looks for a copy.
QCoro::Task<QByteArray> PlanPictureRepository::download(QString address)
{
    const std::optional<QString> path = serverPathOf(hostOf(m_api), address);
    if (!path)
        throw std::runtime_error("the plan picture is not on the company server");
    RequestOptions options;
    options.responseType = ResponseType::Bytes;
    QCoro::Task<ApiResponse> get = m_api.get(*path, {}, options);
    const ApiResponse response = co_await get;
    // Checked before keep(), so an empty answer can't replace a good copy.
    if (response.rawBody.isEmpty())
        throw std::runtime_error("the server sent an empty plan picture");
    keep(address, response.rawBody);
    co_return response.rawBody;
}

QCoro::Task<QByteArray> PlanPictureRepository::fetch(QString address)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<QByteArray> fresh = download(address);
        co_return co_await fresh;
    } catch (const ApiError &error) {
        if (!servedFromCopy(error))
            throw;
        failure = std::current_exception();
    } catch (const std::exception &) {
        // An answer that is no picture.
        failure = std::current_exception();
    }
    // Reached only after a failure that allows the copy. If the copy is missing, unreadable or
    // empty, the caller gets the stored download error rather than a file error.
    QFile copy(fileOf(address));
    if (copy.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = copy.readAll();
        if (!bytes.isEmpty())
            co_return bytes;
    }
    std::rethrow_exception(failure);
}

// Tests only that a copy exists, not its age; fetch() is what replaces a kept copy with a newer
// picture.
QCoro::Task<void> PlanPictureRepository::precache(QString address)
{
    if (has(address))
        co_return;
    try {
        QCoro::Task<QByteArray> fresh = download(address);
        co_await fresh;
    } catch (const std::exception &error) {
        qCInfo(lcData) << "Precache error:" << error.what();
    }
}

void PlanPictureRepository::clear()
{
    removeFolder(folder());
}

} // namespace tarvik
