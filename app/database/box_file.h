#pragma once

// The few file operations a box needs, on a plain descriptor: positioned writes (so a failed
// append can be overwritten by the next one), truncation; and the box lock.

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <utility>

namespace tarvik {

// A box file that cannot be created, opened, read, written or renamed.
class StoreIoError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The lock of a box is held by someone else: another running instance of the program.
class StoreLockedError : public StoreIoError
{
public:
    using StoreIoError::StoreIoError;
};

class BoxFile
{
public:
    BoxFile() = default;
    BoxFile(const BoxFile &) = delete;
    BoxFile &operator=(const BoxFile &) = delete;
    ~BoxFile() { close(); }

    // Opens for reading and writing, creating the file when `create` is set; `truncate` empties it.
    void open(const QString &path, bool create, bool truncate = false);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    const QString &path() const { return m_path; }

    // The whole file, read-only, mapped where possible: only valid while nobody else changes the
    // file, which the box lock ensures.
    class Contents
    {
    public:
        Contents() = default;
        Contents(Contents &&other) noexcept;
        Contents &operator=(Contents &&) = delete;
        ~Contents();
        const char *data() const { return m_data; }
        qsizetype size() const { return m_size; }

    private:
        friend class BoxFile;
        const char *m_data = nullptr;
        qsizetype m_size = 0;
        bool m_mapped = false;
        QByteArray m_copy;
    };

    qint64 size() const;
    QByteArray readAll() const;
    // Up to `n` bytes from `offset` into `out`; fewer only where the file ends. Safe from several
    // threads at once.
    qsizetype readAt(qint64 offset, char *out, qsizetype n) const;
    Contents contents() const;
    void writeAt(qint64 offset, const char *data, qsizetype n);
    void truncate(qint64 length);
    // The data and metadata.
    void sync();
    // The data and what is needed to read it back (the length), not the times.
    void syncData();

    // Moves this open file to `to`, replacing it atomically; the descriptor stays valid.
    void renameTo(const QString &to);
    void swap(BoxFile &other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        m_path.swap(other.m_path);
    }

    // Creates the folder (and its parents) when absent and makes it the user's only (0700), as
    // every box file is made (0600); one the user does not own stays as it is, with a warning.
    // Throws StoreIoError when the folder cannot be made.
    static void makeFolder(const QString &path);
    static bool exists(const QString &path);
    // Replaces `to` atomically.
    static void rename(const QString &from, const QString &to);
    // Makes the names in the folder holding `path` durable (a rename is not until then). False,
    // with a warning logged, when the system refuses.
    static bool syncFolderOf(const QString &path);
    static void removeIfExists(const QString &path);

private:
    [[noreturn]] void fail(const char *what) const;

    int m_fd = -1;
    QString m_path;
};

// The exclusive lock of one box, held from take() until release() or destruction, and freed by
// the system when the process dies. The lock file is never deleted: a process that opened it a
// moment before would lock a file that the next opener no longer sees, and both would own the box.
class BoxLock
{
public:
    BoxLock() = default;
    BoxLock(BoxLock &&other) noexcept;
    BoxLock &operator=(BoxLock &&other) noexcept;
    ~BoxLock() { release(); }

    // Creates the lock file when absent and locks it without waiting. Throws StoreLockedError
    // when another holder has it (another process, or another opening in this one).
    static BoxLock take(const QString &path);
    bool isHeld() const { return m_fd >= 0; }
    void release();

private:
    int m_fd = -1;
};

} // namespace tarvik
