#pragma once

// What the process form engine needs to keep the user's work on the device: queue writes that
// are waited for, a watch over the queue services' own writes, and the rule that keeps the
// user's unsaved values over a copy of the process from elsewhere.

#include "core/value.h"

#include <QCoroTask>

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace tarvik::process_form {

// Completes once the entry is in the queue box's file; throws the store's failure, and the box
// keeps what it held.
QCoro::Task<void> putQueued(const char *boxName, MapKey key, ValueMap entry);

// Removes the entry when it is still the one read before (a later one stays). A failure is only
// logged: the entry is sent again by the replay, with nothing lost.
QCoro::Task<void> removeQueuedIfUnchanged(const char *boxName, MapKey key,
                                          std::optional<ValueMap> readBefore);

// Hears, while it lives, the store's reports of failed writes to the named boxes. The queue
// services write without waiting; a write the store cannot make is reported before the call
// that asked for it returns, so a check right after that call tells whether the work is kept.
class QueueWriteWatch
{
public:
    explicit QueueWriteWatch(std::initializer_list<const char *> boxNames);
    ~QueueWriteWatch();
    QueueWriteWatch(const QueueWriteWatch &) = delete;
    QueueWriteWatch &operator=(const QueueWriteWatch &) = delete;

    bool failed() const { return !m_reason.isEmpty(); }
    const QString &reason() const { return m_reason; }

private:
    QStringList m_boxes;
    QString m_reason;
    QMetaObject::Connection m_connection;
};

// `merged` (the values of `theirs` over the form's, or `theirs` itself) with the values of `mine`
// that the user changed since the last save (`changedIds`) and that are later, by their
// "modified" stamps, than those of `theirs`, with those stamps; at the top level and in each tab
// of a step filled once per tab. A value edited later elsewhere stays theirs.
ValueMap keepUnsavedValues(ValueMap merged, const ValueMap &theirs, const ValueMap &mine,
                           const QList<qint64> &changedIds);

// The integers of a list value, in order.
QList<qint64> intsOf(const Value &list);

} // namespace tarvik::process_form
