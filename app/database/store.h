#pragma once

// The local store: a folder of boxes, the record adapters, and the boxes opened by name.

#include "database/box.h"

#include <QHash>
#include <QObject>

#include <memory>
#include <stdexcept>

namespace tarvik {

// A box asked for that is not open, or under another value kind than it was opened with.
class StoreUsageError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Where the failures of the writes that nobody awaits end up: the writer goes on, and whoever
// listens (the shell, with a notice) hears that the data did not reach the disk.
class StoreWriteReports : public QObject
{
    Q_OBJECT

public:
    // Keeps the write going without a waiter; a failure is logged and reported.
    void detach(QCoro::Task<void> write, const QString &box, const QString &operation);
    // Logs and reports a failure that a writer caught and goes on past.
    void report(const QString &box, const QString &operation, const std::exception &error);

Q_SIGNALS:
    void writeFailed(const QString &box, const QString &operation, const QString &reason);
};

class Store
{
public:
    Store() = default;
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;
    ~Store();

    // The process-wide store that the entry point opens once.
    static Store &shared();

    // One trailing separator is dropped.
    void setHomePath(const QString &path);
    const QString &homePath() const { return m_home; }

    TypeCodec &codec() { return m_codec; }
    const TypeCodec &codec() const { return m_codec; }

    // How the boxes that hold the user's work (DataBase::holdsUsersWork) reach stable storage
    // before a write returns: the system's data sync unless set otherwise. For boxes opened
    // afterwards; must outlive the store.
    void setFlush(BoxFlush &flush) { m_flush = &flush; }

    // The writes to this store that nobody awaits report their failures here.
    StoreWriteReports &writeReports() { return m_writeReports; }

    // Opens the box, or gives it when already open under the same kind. Names are
    // case-insensitive. Throws what Box::open throws, and StoreUsageError for another kind.
    Box &openBox(const QString &name, const BoxKind &kind = BoxKind::untyped());
    bool isOpen(const QString &name) const;
    // Throws StoreUsageError when the box is not open or was opened under another kind.
    Box &box(const QString &name, const BoxKind &kind = BoxKind::untyped()) const;
    template<class T>
    Box &recordBox(const QString &name) const
    {
        return box(name, BoxKind::records<T>());
    }

    void closeAll();
    // The lock of a box, for changing its files: an open box is closed and hands over its lock,
    // one that is not open is locked. Throws StoreLockedError when another holder has it.
    BoxLock lockBox(const QString &name);
    // Deletes the data and compaction files of a box that is not open, holding its lock
    // meanwhile. Throws StoreLockedError, and deletes nothing, when another holder has it.
    void deleteBoxFromDisk(const QString &name);
    BoxPaths pathsOf(const QString &name) const { return BoxPaths(m_home, name); }

private:
    QString m_home;
    TypeCodec m_codec;
    StoreWriteReports m_writeReports;
    BoxFlush *m_flush = &BoxFlush::dataSync();
    QHash<QString, std::shared_ptr<Box>> m_boxes; // by lowered name
};

} // namespace tarvik
