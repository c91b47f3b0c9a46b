/*
 * Wraps the POSIX calls for one box's data file and for its lock file. BoxFile owns a single
 * descriptor: open() sets it, reads and writes go through explicit offsets and so share no file
 * position, and close() gives it up. Failures on the open descriptor pass through fail(), which
 * turns errno into a StoreIoError naming the path, while permissions that cannot be tightened and
 * a folder that cannot be flushed only leave a warning. BoxLock holds its own descriptor, whose
 * lifetime is the lifetime of the lock.
 */
#include "database/box_file.h"

#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik {

namespace {

// Takes the error number as an argument rather than reading errno here, because a caller that has
// to close a descriptor first must save errno before that call can change it.
std::string describe(const char *what, const QString &path, int error)
{
    return std::string(what) + " " + path.toStdString() + ": " + std::strerror(error);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The store holds sessions and people's data: its files are the user's only, also those an
// older version made readable by others.
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

// Works on the open descriptor, so the file checked is the one changed even if its name has moved
// meanwhile. The mode given to open() counts only when a file is created, so files that already
// exist are tightened here.
bool makePrivate(int fd, mode_t mode)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits: a
    // regular file's 0100644 becomes 0644, which differs from 0600 and leads to fchmod.
    if ((st.st_mode & 07777) == mode)
        return true;
    int r;
    do {
        r = ::fchmod(fd, mode);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

// Only a file or folder of another owner refuses: its owner decides who reads it.
void warnNotPrivate(const QString &path)
{
    qCWarning(lcStore).noquote() << "Cannot make" << path
                                 << "readable by this user only:" << std::strerror(errno);
}

} // namespace

// Reads errno, so it has to be called directly after the failed system call, with nothing between
// them that could overwrite it.
void BoxFile::fail(const char *what) const
{
    throw StoreIoError(describe(what, m_path, errno));
}

void BoxFile::open(const QString &path, bool create, bool truncate)
{
    // The old descriptor is closed before the new path is tried, so a failed open leaves the
    // object closed. The path is set first so that fail() names the file that could not be opened.
    close();
    m_path = path;
    int flags = O_RDWR | O_CLOEXEC;
    if (create)
        flags |= O_CREAT;
    if (truncate)
        flags |= O_TRUNC;
    int fd;
    do {
        fd = ::open(encoded(path).constData(), flags, kFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail("cannot open");
    m_fd = fd;
    if (!makePrivate(fd, kFileMode))
        warnNotPrivate(path);
}

void BoxFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

qint64 BoxFile::size() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        fail("cannot read the size of");
    return qint64(st.st_size);
}

QByteArray BoxFile::readAll() const
{
    const qint64 n = size();
    QByteArray data(n, Qt::Uninitialized);
    data.truncate(readAt(0, data.data(), n)); // shrunk while reading: keep what was there
    return data;
}

// One pread may give fewer bytes than asked, so the loop goes on until `n` bytes are there or a
// read gives 0, the end of the file. Asking for 100 bytes at offset 40 of a 100-byte file gets 60,
// then 0, and returns 60.
qsizetype BoxFile::readAt(qint64 offset, char *out, qsizetype n) const
{
    qsizetype done = 0;
    while (done < n) {
        const ssize_t r = ::pread(m_fd, out + done, size_t(n - done), off_t(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            fail("cannot read");
        if (r == 0)
            break;
        done += r;
    }
    return done;
}

// Clears the source's mapped flag along with its pointer, so that munmap runs once, in the new
// owner. Unmapped bytes belong to m_copy, so the pointer is taken again from the array now held
// here.
BoxFile::Contents::Contents(Contents &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, false)), m_copy(std::move(other.m_copy))
{
    if (!m_mapped)
        m_data = m_copy.constData();
}

BoxFile::Contents::~Contents()
{
    if (m_mapped)
        ::munmap(const_cast<char *>(m_data), size_t(m_size));
}

BoxFile::Contents BoxFile::contents() const
{
    Contents c;
    const qint64 n = size();
    // mmap refuses a length of zero, so an empty file goes straight to the copy below, as does a
    // file whose mapping fails.
    if (n > 0) {
        int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
        flags |= MAP_POPULATE; // one read-ahead instead of a fault per page
#endif
        void *p = ::mmap(nullptr, size_t(n), PROT_READ, flags, m_fd, 0);
        if (p != MAP_FAILED) {
            ::madvise(p, size_t(n), MADV_SEQUENTIAL);
            c.m_data = static_cast<const char *>(p);
            c.m_size = n;
            c.m_mapped = true;
            return c;
        }
    }
    c.m_copy = readAll();
    c.m_data = c.m_copy.constData();
    c.m_size = c.m_copy.size();
    return c;
}

// Continues after a short write from the first byte not yet written. When it throws, the bytes
// already written stay in the file; nothing is rolled back here.
void BoxFile::writeAt(qint64 offset, const char *data, qsizetype n)
{
    qsizetype done = 0;
    while (done < n) {
        const ssize_t r = ::pwrite(m_fd, data + done, size_t(n - done), off_t(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            fail("cannot write");
        if (r == 0) {
            // pwrite sets no errno when it returns 0, so one is supplied for the message; throwing
            // also keeps the loop from spinning without progress.
            errno = ENOSPC;
            fail("cannot write");
        }
        done += r;
    }
}

void BoxFile::truncate(qint64 length)
{
    int r;
    do {
        r = ::ftruncate(m_fd, off_t(length));
    } while (r != 0 && errno == EINTR);
    if (r != 0)
        fail("cannot truncate");
}

void BoxFile::sync()
{
    if (::fsync(m_fd) != 0)
        fail("cannot flush");
}

// mkpath succeeds when the folder is already there. Only the last folder of the path gets the
// private mode; parents keep the mode they have or were created with.
void BoxFile::makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw StoreIoError("cannot create the store folder " + path.toStdString());
    const QByteArray name = encoded(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        throw StoreIoError(describe("cannot read the mode of", path, errno));
    // A refused chmod only warns, so a folder owned by someone else can still be used.
    if ((st.st_mode & 07777) != kFolderMode && ::chmod(name.constData(), kFolderMode) != 0)
        warnNotPrivate(path);
}

void BoxFile::syncData()
{
#if defined(__linux__)
    const int r = ::fdatasync(m_fd);
#else
    const int r = ::fsync(m_fd);
#endif
    if (r != 0)
        fail("cannot flush");
}

bool BoxFile::exists(const QString &path)
{
    struct stat st;
    return ::stat(encoded(path).constData(), &st) == 0;
}

void BoxFile::rename(const QString &from, const QString &to)
{
    if (std::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        throw StoreIoError(describe("cannot rename", from, errno));
}

// A new or renamed entry is data of the folder, not of the file, so the folder itself is opened
// and flushed.
bool BoxFile::syncFolderOf(const QString &path)
{
    const QByteArray folder = encoded(QFileInfo(path).absolutePath());
    int fd;
    do {
        fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    const int r = fd < 0 ? -1 : ::fsync(fd);
    // Saved before close() can overwrite it; it belongs to the failed open or to the failed fsync,
    // whichever set `r` to -1.
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (r != 0) {
        qCWarning(lcStore).noquote()
                << QString::fromStdString(describe("cannot flush the folder of", path, error));
        return false;
    }
    return true;
}

void BoxFile::renameTo(const QString &to)
{
    // rename() throws on failure, so m_path changes only once the file really has the new name,
    // and later error messages name the right place.
    rename(m_path, to);
    m_path = to;
}

void BoxFile::removeIfExists(const QString &path)
{
    // A file that is already absent counts as removed.
    if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT)
        throw StoreIoError(describe("cannot delete", path, errno));
}

BoxLock::BoxLock(BoxLock &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }

BoxLock &BoxLock::operator=(BoxLock &&other) noexcept
{
    // Without this test a self-assignment would release the very lock it is meant to keep.
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

BoxLock BoxLock::take(const QString &path)
{
    int fd;
    do {
        fd = ::open(encoded(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw StoreIoError(describe("cannot open", path, errno));
    if (!makePrivate(fd, kFileMode))
        warnNotPrivate(path);
    // flock locks belong to the open file, so a second opening inside one process conflicts too.
    int r;
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting. That
    // case alone becomes StoreLockedError; since it derives from StoreIoError, a handler for it
    // has to come before one for the base class.
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            throw StoreLockedError(describe("cannot lock", path, error));
        throw StoreIoError(describe("cannot lock", path, error));
    }
    BoxLock lock;
    lock.m_fd = fd;
    return lock;
}

void BoxLock::release()
{
    // Closing the descriptor frees the lock; the file stays for the next holder.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace tarvik
