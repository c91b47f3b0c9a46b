/*
 * Keeps one open box per case-insensitive name in a map and reports writes that nobody awaits.
 * openBox() needs setHomePath() first; it opens a box or returns the one already open, while box()
 * finds open ones and throws otherwise. Both refuse a kind other than the one the box was opened
 * with. Closing, locking and deleting go through the same map, so a box taken out of it must be
 * opened again before use.
 */
#include "database/store.h"

#include "core/async.h"
#include "core/log.h"
#include "database/data_base.h"

#include <QDebug>
#include <QDir>
#include <QPointer>

namespace tarvik {

namespace {

// The reports are held weakly: the store may be gone by the time a write ends.
QCoro::Task<void> reportFailure(QCoro::Task<void> write, QPointer<StoreWriteReports> reports,
                                QString box, QString operation)
{
    // The parameters are taken by value so that they live in the coroutine frame; references could
    // dangle once detach() has returned.
    try {
        co_await write;
    } catch (const std::exception &e) {
        if (reports)
            reports->report(box, operation, e);
        else
            qCWarning(lcStore).noquote() << box << operation << "failed:" << e.what();
    }
}

} // namespace

void StoreWriteReports::detach(QCoro::Task<void> write, const QString &box,
                               const QString &operation)
{
    startDetached(reportFailure(std::move(write), this, box, operation), "store write");
}

void StoreWriteReports::report(const QString &box, const QString &operation,
                               const std::exception &error)
{
    const QString reason = QString::fromUtf8(error.what());
    qCWarning(lcStore).noquote() << box + QLatin1Char('.') + operation << "failed:" << reason;
    Q_EMIT writeFailed(box, operation, reason);
}

Store::~Store()
{
    closeAll();
}

Store &Store::shared()
{
    static Store store;
    return store;
}

void Store::setHomePath(const QString &path)
{
    QString p = path;
    // Drops one trailing separator, so "/data/" becomes "/data", while a lone "/" is kept.
    if (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QDir::separator())))
        p.chop(1);
    m_home = p;
}

Box &Store::openBox(const QString &name, const BoxKind &kind)
{
    // "Users" and "users" share one entry, but the box is opened under the name as first given.
    const QString key = name.toLower();
    if (auto it = m_boxes.constFind(key); it != m_boxes.constEnd()) {
        if (!((*it)->kind() == kind))
            throw StoreUsageError("box " + name.toStdString() + " is open as "
                                  + (*it)->kind().describe() + ", asked as " + kind.describe());
        return **it;
    }
    if (m_home.isEmpty())
        throw StoreUsageError("the store has no home path");
    std::shared_ptr<Box> box = Box::open(m_home, name, kind, m_codec);
    if (DataBase::holdsUsersWork(name))
        box->setFlush(m_flush);
    // Taken before the move, which leaves the pointer empty.
    Box &ref = *box;
    m_boxes.insert(key, std::move(box));
    return ref;
}

bool Store::isOpen(const QString &name) const
{
    return m_boxes.contains(name.toLower());
}

Box &Store::box(const QString &name, const BoxKind &kind) const
{
    auto it = m_boxes.constFind(name.toLower());
    if (it == m_boxes.constEnd())
        throw StoreUsageError("box " + name.toStdString() + " is not open");
    if (!((*it)->kind() == kind))
        throw StoreUsageError("box " + name.toStdString() + " is open as "
                              + (*it)->kind().describe() + ", asked as " + kind.describe());
    return **it;
}

void Store::closeAll()
{
    // References handed out by openBox() or box() must not be used after this.
    for (const auto &box : std::as_const(m_boxes))
        box->close();
    m_boxes.clear();
}

BoxLock Store::lockBox(const QString &name)
{
    if (m_home.isEmpty())
        throw StoreUsageError("the store has no home path");
    if (auto it = m_boxes.find(name.toLower()); it != m_boxes.end()) {
        // An open box hands over the lock it holds, so there is no gap in which another process
        // could take it.
        BoxLock lock = (*it)->closeKeepingLock();
        m_boxes.erase(it);
        return lock;
    }
    return BoxLock::take(pathsOf(name).lock);
}

void Store::deleteBoxFromDisk(const QString &name)
{
    if (isOpen(name))
        throw StoreUsageError("box " + name.toStdString() + " is open and cannot be deleted");
    // Held until the function returns, so both files are removed under the lock.
    const BoxLock lock = lockBox(name);
    const BoxPaths paths = pathsOf(name);
    BoxFile::removeIfExists(paths.data);
    BoxFile::removeIfExists(paths.compaction);
}

} // namespace tarvik
