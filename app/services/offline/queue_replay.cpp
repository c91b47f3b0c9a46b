/*
 * Shared ground for the queues that replay offline work on a process: it matches entries to the
 * open process by id, labels them for the user, and stores, moves or removes them in named boxes.
 * The ids from entryProcessIds serve both to say what an entry is about and to decide whether the
 * open form shows it. Box writes are coroutines, so other code may run while one is awaited;
 * comparing before a removal and claiming an entry before sending it are there for that gap. The
 * claims sit in one unlocked static set, so they must be taken and dropped on the same thread.
 */
#include "services/offline/queue_replay.h"

#include "core/translation_service.h"
#include "storages/abstract_box.h"
#include "storages/process_boxes.h"

#include <QSet>

namespace tarvik::offline {

std::optional<Process> ReplayView::open() const
{
    if (!holder || !openProcess)
        return std::nullopt;
    return openProcess();
}

void ReplayView::publish(std::optional<StatusEnum> status, std::optional<Process> process) const
{
    if (holder && show)
        show(status, std::move(process));
}

QList<qint64> entryProcessIds(const MapKey &key, const QList<const Value *> &fields)
{
    QList<qint64> ids;
    if (key.isText()) {
        bool ok = false;
        // A key "812-element-31" gives 812. A text key that does not start with a number adds no
        // id, and the entry is then known by its fields alone.
        const qint64 id = key.toString().section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (ok)
            ids.append(id);
    } else {
        ids.append(key.toInt());
    }
    for (const Value *field : fields) {
        if (field && field->isInt() && !ids.contains(field->toInt()))
            ids.append(field->toInt());
    }
    return ids;
}

bool isOpenProcess(const std::optional<Process> &open, const QList<qint64> &ids)
{
    return open && ids.contains(open->id);
}

QList<WorkRef> processWork(const QList<qint64> &ids)
{
    QList<WorkRef> out;
    for (const qint64 id : ids)
        out.append(WorkRef{kProcessWork, id});
    return out;
}

QString processWorkLabel(const ProcessBox &processes, QStringView what, qint64 processId)
{
    QString name;
    try {
        // A copy that cannot be read costs the label its name but not the label itself: the id is
        // shown, as for a blank name.
        if (const std::optional<Process> p = processes.get(MapKey(processId)))
            name = p->name.value_or(QString()).trimmed();
    } catch (const std::exception &) {
        name.clear();
    }
    const QString text = uiText(what);
    if (name.isEmpty())
        return text + QStringLiteral(" (") + QString::number(processId) + QLatin1Char(')');
    return text + QStringLiteral(" « ") + name + QStringLiteral(" »");
}

QString keyUnderServerId(const QString &key, qint64 local, qint64 server)
{
    // The dash belongs to the prefix: without it, local id 25 would also match "2500-element-31".
    const QString prefix = QString::number(local) + QLatin1Char('-');
    if (!key.startsWith(prefix))
        return key;
    return QString::number(server) + QLatin1Char('-') + key.mid(prefix.size());
}

namespace {

Box &queueBoxNamed(const char *name)
{
    return boxStore().box(QString::fromLatin1(name), BoxKind::untyped());
}

} // namespace

QCoro::Task<void> storeQueued(const char *box, MapKey key, Value entry)
{
    co_await queueBoxNamed(box).put(std::move(key), std::move(entry));
}

QCoro::Task<void> eraseQueued(const char *box, MapKey key)
{
    if (queueBoxNamed(box).containsKey(key))
        co_await queueBoxNamed(box).deleteKey(std::move(key));
}

QCoro::Task<void> eraseQueuedIfUnchanged(const char *box, MapKey key, Value sent)
{
    const std::optional<Value> now = queueBoxNamed(box).find(key);
    if (now && *now == sent)
        co_await queueBoxNamed(box).deleteKey(std::move(key));
}

QCoro::Task<void> moveQueued(const char *box, MapKey from, MapKey to, Value entry)
{
    const std::optional<Value> there = to == from ? std::nullopt : queueBoxNamed(box).find(to);
    // Moved already by a run stopped before the old key went.
    if (there && *there == entry) {
        co_await eraseQueued(box, std::move(from));
        co_return;
    }
    // With equal keys `there` was left empty, so this is a plain rewrite of the entry in place,
    // with its new content.
    if (to == from || there) {
        co_await storeQueued(box, std::move(from), std::move(entry));
        co_return;
    }
    // Written under its new key first: a program stopped in between finds it at least once.
    co_await storeQueued(box, std::move(to), std::move(entry));
    co_await eraseQueued(box, std::move(from));
}

namespace {

QSet<QString> &entriesBeingSent()
{
    static QSet<QString> sending;
    return sending;
}

} // namespace

std::optional<SendingClaim> SendingClaim::take(const char *box, const MapKey &key)
{
    QString name = QString::fromLatin1(box) + QLatin1Char('/') + key.toString();
    if (entriesBeingSent().contains(name))
        return std::nullopt;
    entriesBeingSent().insert(name);
    return SendingClaim(std::move(name));
}

SendingClaim::~SendingClaim()
{
    // A claim that was moved from has an empty name, so the entry is released once, by the last
    // holder.
    if (!m_name.isEmpty())
        entriesBeingSent().remove(m_name);
}

} // namespace tarvik::offline
