#include "services/offline/queue_replay.h"

#include "config/api_client.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"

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

QCoro::Task<ReplayOutcome> ReplayGate::run(Replay replay, ReplayView view)
{
    const bool busy = m_lock.isLocked();
    const quint64 runsBefore = m_runs;
    AsyncLock::Guard guard = co_await m_lock.lock();
    if (busy && m_runs != runsBefore)
        co_return m_last;
    ReplayOutcome outcome = ReplayOutcome::failed;
    try {
        outcome = co_await replay(std::move(view));
    } catch (...) {
        m_last = ReplayOutcome::failed;
        ++m_runs;
        throw;
    }
    m_last = outcome;
    ++m_runs;
    co_return outcome;
}

QList<qint64> entryProcessIds(const MapKey &key, const QList<const Value *> &fields)
{
    QList<qint64> ids;
    if (key.isText()) {
        bool ok = false;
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
    if (!m_name.isEmpty())
        entriesBeingSent().remove(m_name);
}

bool awaitsCreation(const QList<qint64> &ids)
{
    const OfflineQueue creations(kCreationBox);
    for (const qint64 id : ids) {
        if (creations.get(MapKey(creationKey(id))))
            return true;
    }
    return false;
}

bool stopsReplay(const ApiError &e)
{
    switch (e.kind()) {
    case ApiErrorKind::Connection:
    case ApiErrorKind::Timeout:
    case ApiErrorKind::Cancelled:
        return true;
    case ApiErrorKind::BadResponse:
    case ApiErrorKind::Other:
        break;
    }
    return false;
}

} // namespace tarvik::offline
