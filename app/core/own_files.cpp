/*
 * Makes folders that only the current user can enter, writes files there in one step and removes
 * stale work entries. The data, cache and work folder getters go through makeOwnFolder, so owner
 * and mode are checked again at each call before the path is handed out. Failures leave as
 * OwnFolderError, and a refused folder is logged first.
 */
#include "core/own_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik {

TARVIK_DEFINE_LOG(lcCoreFiles, core, files)

namespace {

constexpr mode_t kOwnFolderMode = 0700;

[[noreturn]] void refuse(const QString &path, const QString &why)
{
    qCWarning(lcCoreFiles).noquote() << "Folder" << path << "refused:" << why;
    throw OwnFolderError(QStringLiteral("%1: %2").arg(path, why).toStdString());
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the folder's descriptor also when refuse() throws. Copying is off because two holders
// would close the same number twice.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

QString standardFolder(QStandardPaths::StandardLocation where, const QString &name)
{
    const QString base = QStandardPaths::writableLocation(where);
    if (base.isEmpty())
        throw OwnFolderError("the system names no folder for the program's files");
    const QString path = base + u'/' + name;
    makeOwnFolder(path);
    return path;
}

// What the program itself put there: a link is removed as a link, never followed.
bool removeEntry(const QFileInfo &entry)
{
    // isDir() follows links, so a link to a folder passes it; the isSymLink() test keeps
    // removeRecursively() out of the target.
    if (entry.isDir() && !entry.isSymLink())
        return QDir(entry.absoluteFilePath()).removeRecursively();
    return QFile::remove(entry.absoluteFilePath());
}

// Looks only at the direct entries of `folder`; one removed with all its contents counts once.
// Empty `names` matches everything.
int sweepFolder(const QString &folder, const QStringList &names, const QDateTime &before,
                bool ownOnly)
{
    int removed = 0;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
            names, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        struct stat st;
        // lstat describes a link itself, not its target. It also fails for an entry that went
        // since the listing, which is skipped.
        if (::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &st) != 0)
            continue;
        if (ownOnly && (st.st_uid != currentUser() || S_ISLNK(st.st_mode)))
            continue;
        if (QDateTime::fromSecsSinceEpoch(st.st_mtime) >= before)
            continue;
        if (removeEntry(entry))
            ++removed;
        else
            qCWarning(lcCoreFiles).noquote()
                    << "Stale" << entry.absoluteFilePath() << "could not be removed";
    }
    return removed;
}

} // namespace

uint currentUser()
{
    return uint(::geteuid());
}

void makeOwnFolder(const QString &path, uint owner)
{
    if (path.isEmpty())
        throw OwnFolderError("no folder named");
    const QString clean = QDir::cleanPath(path);
    const QString parent = QFileInfo(clean).absolutePath();
    if (!QDir().mkpath(parent))
        refuse(clean, QStringLiteral("its parent folder cannot be made"));
    const QByteArray name = QFile::encodeName(clean);
    // EEXIST is no failure yet: mkdir gives it for a folder, a file or a link alike, and the open
    // and fstat below tell them apart.
    if (::mkdir(name.constData(), kOwnFolderMode) != 0 && errno != EEXIST)
        refuse(clean, systemReason(errno));
    // Opened without following a link, so that what is checked is what gets the mode.
    const Descriptor fd(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        // Kept at once, since building the message may change errno.
        const int error = errno;
        refuse(clean,
               error == ELOOP || error == ENOTDIR ? QStringLiteral("a link or no folder")
                                                  : systemReason(error));
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        refuse(clean, systemReason(errno));
    if (st.st_uid != owner)
        refuse(clean,
               QStringLiteral("made by another user (%1), its files are not used").arg(st.st_uid));
    // The mask takes in the setuid, setgid and sticky bits, so 0755 and 02700 both differ from
    // 0700 and are reset. This comes after the owner check, so another user's folder is refused
    // unchanged.
    if ((st.st_mode & 07777) != kOwnFolderMode && ::fchmod(fd.get(), kOwnFolderMode) != 0)
        refuse(clean, QStringLiteral("cannot be made this user's only: ") + systemReason(errno));
}

void writeOwnFile(const QString &path, const QByteArray &bytes)
{
    // The bytes go to a temporary file that commit() renames over `path`, so a failure before that
    // leaves the old file as it was. Permissions are narrowed before the first byte is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit())
        throw OwnFolderError(
                QStringLiteral("%1 not written: %2").arg(path, file.errorString()).toStdString());
}

QString ownDataFolder(const QString &name)
{
    return standardFolder(QStandardPaths::AppDataLocation, name);
}

QString ownCacheFolder(const QString &name)
{
    return standardFolder(QStandardPaths::CacheLocation, name);
}

QString ownWorkFolder()
{
    return ownCacheFolder(QStringLiteral("tarvik_work"));
}

std::unique_ptr<QTemporaryDir> newOwnWorkDir(const QString &prefix, const QString &parent)
{
    const QString folder = parent.isEmpty() ? ownWorkFolder() : parent;
    auto dir = std::make_unique<QTemporaryDir>(folder + u'/' + prefix + QStringLiteral("XXXXXX"));
    if (!dir->isValid())
        throw OwnFolderError(QStringLiteral("no folder of its own in %1: %2")
                                     .arg(folder, dir->errorString())
                                     .toStdString());
    return dir;
}

int sweepOwnWork(std::chrono::seconds age)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int removed = 0;
    try {
        // At 12:00 with the default hour, an entry last modified at 10:59 goes and one modified at
        // 11:00 stays. Owners are not compared here, because ownWorkFolder() has just checked the
        // folder itself.
        removed += sweepFolder(ownWorkFolder(), {}, now.addSecs(-age.count()), false);
    } catch (const OwnFolderError &) {
        // Said in the log by the refusal; the folders of the system's temporary folder still go.
    }
    removed += sweepFolder(QDir::tempPath(),
                           {QStringLiteral("tarvik_replay_*"), QStringLiteral("tarvik_drawing_*"),
                            QStringLiteral("tarvik_file_*")},
                           now.addDays(-1), true);
    if (removed > 0)
        qCInfo(lcCoreFiles) << "Stale work folders removed:" << removed;
    return removed;
}

} // namespace tarvik
