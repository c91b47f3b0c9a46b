#pragma once

// What the process form engine needs to keep the user's work on the device: queue writes that
// are waited for, a watch over the queue services' own writes, and the rule that keeps the
// user's unsaved values over a copy of the process from elsewhere.

#include "core/utils/object_utils.h"
#include "core/value.h"
#include "database/store.h"

#include <QCoroTask>

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <initializer_list>
#include <optional>
#include <utility>

namespace tarvik::process_form {

// Completes once the entry is in the queue box's file; throws the store's failure, and the box
// keeps what it held.
QCoro::Task<void> putQueued(const char *boxName, MapKey key, ValueMap entry);

// Removes the entry when it is still the one read before (a later one stays). A failure is only
// logged: the entry is sent again by the replay, with nothing lost.
QCoro::Task<void> removeQueuedIfUnchanged(const char *boxName, MapKey key,
                                          std::optional<ValueMap> readBefore);

// Whether the queue services kept the work: `run` makes their call and takes the store failure
// it throws (their writes are complete when they return), and while the watch lives it also
// hears the store's reports of failed writes to the named boxes that nobody waited for.
class QueueWriteWatch
{
public:
    explicit QueueWriteWatch(std::initializer_list<const char *> boxNames);
    ~QueueWriteWatch();
    QueueWriteWatch(const QueueWriteWatch &) = delete;
    QueueWriteWatch &operator=(const QueueWriteWatch &) = delete;

    template<class Write>
    void run(Write &&write)
    {
        try {
            write();
        } catch (const StoreIoError &e) {
            failedWith(e.what());
        } catch (const StoreUsageError &e) {
            failedWith(e.what());
        }
    }

    bool failed() const { return !m_reason.isEmpty(); }
    const QString &reason() const { return m_reason; }

private:
    void failedWith(const char *reason);

    QStringList m_boxes;
    QString m_reason;
    QMetaObject::Connection m_connection;
};

// Runs `write`, a queue service's write of the user's work, and tells why the work is not kept
// on the device: the failure the write threw, or one the store reported for the named boxes
// meanwhile; none when it is kept.
template<class Write>
std::optional<QString> queueWriteFailure(std::initializer_list<const char *> boxNames,
                                         Write &&write)
{
    QueueWriteWatch watch(boxNames);
    try {
        watch.run(std::forward<Write>(write));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    if (watch.failed())
        return watch.reason();
    return std::nullopt;
}

// `merged` (the values of `theirs` over the form's, or `theirs` itself) with the values of `mine`
// that the user changed since the last save (`changedIds`) and that are later, by their
// "modified" stamps, than those of `theirs`, with those stamps; at the top level and in each tab
// of a step filled once per tab. A value edited later elsewhere stays theirs.
ValueMap keepUnsavedValues(ValueMap merged, const ValueMap &theirs, const ValueMap &mine,
                           const QList<qint64> &changedIds);

using tarvik::intsOf;

} // namespace tarvik::process_form
