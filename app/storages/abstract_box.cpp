/*
 * Chooses the store the boxes work on and deals with what their operations leave behind: values of
 * the wrong type and writes nobody waits for. The `detach` overloads bring tasks of different
 * result types to one form and hand them to the store's write reports.
 */
#include "storages/abstract_box.h"

#include "core/log.h"

#include <QDebug>

namespace tarvik {

namespace {

Store *g_storeInUse = nullptr;

} // namespace

Store &boxStore()
{
    return g_storeInUse ? *g_storeInUse : Store::shared();
}

// The previous store is remembered, so scopes can be nested; they must end in reverse order, or an
// outer store would be put back too early.
ScopedBoxStore::ScopedBoxStore(Store &store) : m_previous(std::exchange(g_storeInUse, &store)) { }

ScopedBoxStore::~ScopedBoxStore()
{
    g_storeInUse = m_previous;
}

namespace box_detail {

namespace {

QByteArray label(const QString &box, const char *op)
{
    return (box + QLatin1Char('.') + QLatin1String(op)).toUtf8();
}

// The task is taken by value so that this coroutine's frame keeps it alive until it has finished.
template<class T>
QCoro::Task<void> dropResult(QCoro::Task<T> task)
{
    co_await task;
}

} // namespace

std::string unexpectedValue(const QString &box, const Value &v)
{
    std::string found = v.typeName();
    if (v.isRecord())
        found += std::string(" of ") + v.toRecord().type().name();
    return "box " + box.toStdString() + " holds an unexpected value: " + found;
}

QString Values<QString>::from(const Value &v, const QString &box)
{
    if (!v.isText())
        throw BoxValueError(unexpectedValue(box, v));
    return v.toText();
}

void detach(Store &store, QCoro::Task<void> task, const QString &box, const char *op)
{
    store.writeReports().detach(std::move(task), box, QLatin1String(op));
}

void detach(Store &store, QCoro::Task<int> task, const QString &box, const char *op)
{
    detach(store, dropResult(std::move(task)), box, op);
}

void detach(Store &store, QCoro::Task<qint64> task, const QString &box, const char *op)
{
    detach(store, dropResult(std::move(task)), box, op);
}

void detach(QCoro::Task<void> task, const QString &box, const char *op)
{
    // The store is chosen at the time of the call, so a scope that ends later does not change
    // where a failure is reported.
    detach(boxStore(), std::move(task), box, op);
}

void reportDropped(Store &store, const QString &box, const char *op, const std::exception &e)
{
    store.writeReports().report(box, QLatin1String(op), e);
}

void printDropped(const QString &box, const char *op, const std::exception &e)
{
    qCWarning(lcStore).noquote() << label(box, op) << "failed:" << e.what();
}

} // namespace box_detail

} // namespace tarvik
