/*
 * Writes and removes entries in queue boxes picked by name, watches those boxes for failed writes,
 * and merges two copies of a process's values by edit time. The merge handles one level at a time,
 * first the top level and then the tabs that carry stamps of their own, and compares stamps within
 * that level. The watch gathers failures from two sides, exceptions and store reports, into one
 * reason string whose emptiness means that nothing failed.
 */
#include "blocs/process_form/process_formula_offline.h"

#include "core/log.h"
#include "storages/abstract_box.h"

#include <QObject>

namespace tarvik::process_form {

namespace {

Box &queueBox(const char *boxName)
{
    return boxStore().box(QString::fromLatin1(boxName), BoxKind::untyped());
}

const QString kStamps = QStringLiteral("modified");

// Reads the edit time from the level's own "modified" map. A double is cut to a whole number, so
// 1200.0 and 1200 compare as equal; other kinds of value count as no stamp.
std::optional<qint64> stampOf(const ValueMap &level, const MapKey &key)
{
    const Value &stamp = level.value(MapKey(kStamps))[key];
    if (stamp.isInt())
        return stamp.toInt();
    if (stamp.isDouble())
        return qint64(stamp.toDouble());
    return std::nullopt;
}

// One level of values (the top level, or one tab): the user's values that are later than those
// of `theirs` go into `merged`. Whether anything was taken from `mine`.
bool keepLater(ValueMap &merged, const ValueMap &theirs, const ValueMap &mine,
               const QList<qint64> &changedIds)
{
    bool kept = false;
    for (qint64 id : changedIds) {
        const MapKey key(QString::number(id));
        const Value *value = mine.find(key);
        const std::optional<qint64> myStamp = stampOf(mine, key);
        // `changedIds` covers the whole form, so an id may have no value or stamp at this level;
        // it is then skipped.
        if (!value || !myStamp)
            continue;
        // Theirs wins a tie: mine at 1200 is dropped against 1200 but kept against 1000 or against
        // no stamp. The stamp is copied with the value, so the two still match in a later merge.
        const std::optional<qint64> theirStamp = stampOf(theirs, key);
        if (theirStamp && *theirStamp >= *myStamp)
            continue;
        merged.insert(key, *value);
        merged[MapKey(kStamps)].map().insert(key, Value(*myStamp));
        kept = true;
    }
    return kept;
}

bool isTabLevel(const Value &v)
{
    return v.isMap() && v.toMap().value(MapKey(kStamps)).isMap();
}

} // namespace

QCoro::Task<void> putQueued(const char *boxName, MapKey key, ValueMap entry)
{
    Box &box = queueBox(boxName);
    co_await box.put(std::move(key), Value(std::move(entry)));
}

QCoro::Task<void> removeQueuedIfUnchanged(const char *boxName, MapKey key,
                                          std::optional<ValueMap> readBefore)
{
    if (!readBefore)
        co_return;
    try {
        Box &box = queueBox(boxName);
        const std::optional<Value> now = box.find(key);
        // The whole content is compared, so an entry rewritten since `readBefore` was taken stays
        // in the queue.
        if (!now || !now->isMap() || now->toMap() != *readBefore)
            co_return;
        co_await box.deleteKey(std::move(key));
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "A queued entry of" << boxName
                           << "that the server has now stays queued:" << e.what();
    }
}

QueueWriteWatch::QueueWriteWatch(std::initializer_list<const char *> boxNames)
{
    for (const char *name : boxNames)
        m_boxes.append(QString::fromLatin1(name));
    // The lambda captures `this` and no receiver object ends the connection, so the destructor
    // must disconnect it.
    m_connection = QObject::connect(
            &boxStore().writeReports(), &StoreWriteReports::writeFailed,
            [this](const QString &box, const QString &operation, const QString &reason) {
                // The first failure is kept; later ones do not overwrite it.
                if (m_boxes.contains(box, Qt::CaseInsensitive) && m_reason.isEmpty())
                    m_reason = box + QLatin1Char('.') + operation + QStringLiteral(": ") + reason;
            });
}

void QueueWriteWatch::failedWith(const char *reason)
{
    if (m_reason.isEmpty())
        m_reason = QString::fromUtf8(reason);
}

QueueWriteWatch::~QueueWriteWatch()
{
    QObject::disconnect(m_connection);
}

ValueMap keepUnsavedValues(ValueMap merged, const ValueMap &theirs, const ValueMap &mine,
                           const QList<qint64> &changedIds)
{
    if (changedIds.isEmpty())
        return merged;
    keepLater(merged, theirs, mine, changedIds);
    for (const auto &[containerKey, container] : mine) {
        if (!container.isMap() || (containerKey.isText() && containerKey.toText() == kStamps))
            continue;
        for (const auto &[tabKey, tab] : container.toMap()) {
            if (!isTabLevel(tab))
                continue;
            // The tab is merged in a copy and written back when a user value was taken, so an
            // untouched tab adds no empty container to `merged`.
            ValueMap mergedTab = merged.value(containerKey)[tabKey].toMap();
            if (!keepLater(mergedTab, theirs.value(containerKey)[tabKey].toMap(), tab.toMap(),
                           changedIds))
                continue;
            Value &target = merged[containerKey];
            if (!target.isMap())
                target = Value(ValueMap());
            target.map().insert(tabKey, Value(std::move(mergedTab)));
        }
    }
    return merged;
}

} // namespace tarvik::process_form
