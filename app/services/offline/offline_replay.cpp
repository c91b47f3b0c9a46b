#include "services/offline/offline_replay.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/json.h"
#include "core/json_reader.h"
#include "database/box_file.h"
#include "database/record_codec.h"
#include "database/store.h"
#include "storages/abstract_box.h"
#include "storages/store_layout.h"

#include <QCryptographicHash>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcOffline, "tarvik.offline")

namespace tarvik::offline {

size_t qHash(const WorkRef &ref, size_t seed) noexcept
{
    return ::qHash(ref.kind, seed) ^ ::qHash(ref.id, seed);
}

// ---- outcomes ----

WorkOutcome WorkOutcome::sent(std::optional<qint64> createdId)
{
    WorkOutcome o;
    o.result = WorkResult::sent;
    o.createdId = createdId;
    return o;
}

WorkOutcome WorkOutcome::kept(QString why)
{
    WorkOutcome o;
    o.result = WorkResult::kept;
    o.reason = std::move(why);
    return o;
}

WorkOutcome WorkOutcome::refused(int status, QString reason)
{
    WorkOutcome o;
    o.result = WorkResult::refused;
    o.status = status;
    o.reason = std::move(reason);
    return o;
}

WorkOutcome WorkOutcome::gone()
{
    WorkOutcome o;
    o.result = WorkResult::gone;
    return o;
}

QString serverReason(const ApiError &error)
{
    if (!error.response())
        return QString();
    const ApiResponse &answer = *error.response();
    Value data = answer.data;
    if (!data.isMap() && !answer.rawBody.isEmpty()) {
        try {
            data = parseJson(answer.rawBody);
        } catch (const std::exception &) {
            data = Value();
        }
    }
    if (data.isMap()) {
        for (const char *key : {"message", "detail", "error", "hydra:description", "msg"}) {
            const Value &v = data[key];
            if (v.isText() && !v.toText().trimmed().isEmpty())
                return v.toText().trimmed();
        }
    }
    const QString text = QString::fromUtf8(answer.rawBody).trimmed();
    if (!text.isEmpty() && text.size() <= 200 && !text.startsWith(QLatin1Char('<')))
        return text;
    return QString();
}

WorkOutcome WorkOutcome::of(const ApiError &error)
{
    const int status = error.status();
    const bool refusal
            = status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
    if (refusal && error.kind() == ApiErrorKind::BadResponse) {
        WorkOutcome o = refused(status, serverReason(error));
        return o;
    }
    WorkOutcome o = kept(QString::fromUtf8(error.what()));
    o.status = status;
    o.unreachable = status == 0
            && (error.kind() == ApiErrorKind::Connection || error.kind() == ApiErrorKind::Timeout
                || error.kind() == ApiErrorKind::Cancelled);
    return o;
}

WorkOutcome WorkOutcome::ofFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        return of(e);
    } catch (const std::exception &e) {
        // A StoreIoError reaches the replay itself: what cannot be recorded must not go on.
        if (dynamic_cast<const StoreIoError *>(&e))
            throw;
        return kept(QStringLiteral("answer not understood: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<QList<WorkOutcome>> ReplayQueue::sendAll(QList<QueuedWork> ready)
{
    QList<WorkOutcome> out;
    bool lost = false;
    for (QueuedWork &work : ready) {
        if (lost) {
            WorkOutcome o = WorkOutcome::kept(QStringLiteral("server not reached"));
            o.unreachable = true;
            out.append(std::move(o));
            continue;
        }
        WorkOutcome o = co_await send(std::move(work));
        lost = o.unreachable;
        out.append(std::move(o));
    }
    co_return out;
}

// ---- the replay's own records ----

namespace {

// A box of the layout, when the store in use has it open.
Box *openedBox(const QString &name)
{
    const BoxLayoutEntry *entry = storeBox(name);
    if (!entry || !boxStore().isOpen(name))
        return nullptr;
    return &boxStore().box(name, entry->kind);
}

bool recordsOpen()
{
    return boxStore().isOpen(QString::fromLatin1(kWorkRecordsBox));
}

} // namespace

namespace records {
namespace {

Box &recordsBox()
{
    return boxStore().box(QString::fromLatin1(kWorkRecordsBox), BoxKind::untyped());
}

QString entryName(const QString &queue, const MapKey &key)
{
    return queue + QLatin1Char('/')
            + (key.isInt() ? QLatin1Char('#') + QString::number(key.toInt()) : key.toString());
}

MapKey authorKey(const QString &queue, const MapKey &key)
{
    return MapKey(QStringLiteral("a|") + entryName(queue, key));
}

MapKey refusalKey(const QString &queue, const MapKey &key)
{
    return MapKey(QStringLiteral("r|") + entryName(queue, key));
}

MapKey idKey(const WorkRef &local)
{
    return MapKey(QStringLiteral("i|") + local.text());
}

struct Refusal
{
    int status = 0;
    QString reason;
    QDateTime at;
    QByteArray fingerprint;
};

std::optional<Refusal> refusalOf(const QString &queue, const MapKey &key)
{
    const std::optional<Value> v = recordsBox().find(refusalKey(queue, key));
    if (!v || !v->isMap())
        return std::nullopt;
    Refusal r;
    r.status = (*v)["status"].isInt() ? int((*v)["status"].toInt()) : 0;
    r.reason = (*v)["reason"].isText() ? (*v)["reason"].toText() : QString();
    if ((*v)["at"].isInt())
        r.at = QDateTime::fromMSecsSinceEpoch((*v)["at"].toInt());
    r.fingerprint = (*v)["entry"].isText() ? (*v)["entry"].toText().toLatin1() : QByteArray();
    return r;
}

QCoro::Task<void> putRecord(MapKey key, Value value)
{
    co_await recordsBox().put(std::move(key), std::move(value));
}

QCoro::Task<void> dropRecords(QList<MapKey> keys)
{
    if (!keys.isEmpty())
        co_await recordsBox().deleteAll(std::move(keys));
}

QCoro::Task<void> dropRecord(MapKey key)
{
    if (recordsBox().containsKey(key))
        co_await recordsBox().deleteKey(std::move(key));
}

// The author and refusal records of one entry.
QCoro::Task<void> dropEntryRecords(QString queue, MapKey key)
{
    QList<MapKey> keys;
    keys.append(refusalKey(queue, key));
    keys.append(authorKey(queue, key));
    co_await dropRecords(std::move(keys));
}

ValueMap refusalRecord(const WorkOutcome &outcome, const QueuedWork &work)
{
    ValueMap r;
    r.insert(MapKey(QStringLiteral("status")), Value(qint64(outcome.status)));
    r.insert(MapKey(QStringLiteral("reason")), Value(outcome.reason));
    r.insert(MapKey(QStringLiteral("at")), Value(QDateTime::currentMSecsSinceEpoch()));
    r.insert(MapKey(QStringLiteral("entry")), Value(QString::fromLatin1(fingerprint(work.stored))));
    r.insert(MapKey(QStringLiteral("label")), Value(work.label));
    return r;
}

// Local ids the server has named, oldest first.
QList<std::pair<WorkRef, qint64>> idChanges()
{
    QList<std::pair<WorkRef, qint64>> out;
    for (const MapKey &key : recordsBox().keys()) {
        if (!key.isText() || !key.toText().startsWith(u"i|"))
            continue;
        const QString ref = key.toText().mid(2);
        const qsizetype colon = ref.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const qint64 local = ref.mid(colon + 1).toLongLong(&ok);
        const Value server = recordsBox().get(key)["server"];
        if (colon <= 0 || !ok || !server.isInt())
            continue;
        out.append({WorkRef{ref.left(colon), local}, server.toInt()});
    }
    return out;
}

} // namespace

std::optional<qint64> authorOf(const QString &queue, const MapKey &key)
{
    const std::optional<Value> v = recordsBox().find(authorKey(queue, key));
    if (!v || !v->isInt())
        return std::nullopt;
    return v->toInt();
}

QByteArray fingerprint(const Value &stored)
{
    // The store's own encoding: records have no JSON form.
    QByteArray bytes;
    try {
        BinaryWriter out(bytes);
        boxStore().codec().writeValue(out, stored);
        out.finish();
    } catch (const std::exception &) {
        try {
            bytes = toJson(stored);
        } catch (const std::exception &) {
            bytes = stored.textForm().toUtf8();
        }
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

} // namespace records

using namespace records;

// ---- one run ----

class OfflineReplay::Run
{
public:
    Run(OfflineReplay &replay, qint64 user) : m_replay(replay), m_user(user) { }
    QCoro::Task<ReplaySummary> go();

private:
    QCoro::Task<void> replayIdChanges();
    QCoro::Task<void> applyIdChange(WorkRef local, qint64 server);
    QCoro::Task<void> handle(const ReplayQueue &queue, const QueuedWork &work,
                             const WorkOutcome &outcome);
    WorkRef resolved(const WorkRef &ref) const;
    bool mustWait(const QueuedWork &work) const;
    void hold(const QueuedWork &work);

    OfflineReplay &m_replay;
    qint64 m_user;
    ReplaySummary m_summary;
    QSet<WorkRef> m_toCreate;
    QSet<WorkRef> m_held;
    QHash<WorkRef, qint64> m_serverIds;
};

WorkRef OfflineReplay::Run::resolved(const WorkRef &ref) const
{
    const auto found = m_serverIds.constFind(ref);
    return found == m_serverIds.cend() ? ref : WorkRef{ref.kind, *found};
}

bool OfflineReplay::Run::mustWait(const QueuedWork &work) const
{
    for (const WorkRef &raw : work.about) {
        const WorkRef ref = resolved(raw);
        if (m_held.contains(ref))
            return true;
        if (m_toCreate.contains(ref) && !(work.creates && resolved(*work.creates) == ref))
            return true;
    }
    return false;
}

// Later work on the same entities waits, so that the server never gets it out of order.
void OfflineReplay::Run::hold(const QueuedWork &work)
{
    for (const WorkRef &ref : work.about)
        m_held.insert(resolved(ref));
    if (work.creates)
        m_held.insert(resolved(*work.creates));
}

QCoro::Task<void> OfflineReplay::Run::replayIdChanges()
{
    for (const auto &[local, server] : idChanges()) {
        m_serverIds.insert(local, server);
        for (const Entry &e : m_replay.m_queues)
            co_await e.queue->replaceId(local, server);
    }
}

QCoro::Task<void> OfflineReplay::Run::applyIdChange(WorkRef local, qint64 server)
{
    qCInfo(lcOffline).noquote() << local.text() << "created on the server as" << server;
    // Recorded first: a run stopped in the middle rewrites the rest at its next start.
    ValueMap record;
    record.insert(MapKey(QStringLiteral("server")), Value(server));
    record.insert(MapKey(QStringLiteral("at")), Value(QDateTime::currentMSecsSinceEpoch()));
    co_await putRecord(idKey(local), Value(std::move(record)));
    m_serverIds.insert(local, server);
    m_toCreate.remove(local);
    m_summary.created.append({local, server});
    for (const Entry &e : m_replay.m_queues)
        co_await e.queue->replaceId(local, server);
}

QCoro::Task<void> OfflineReplay::Run::handle(const ReplayQueue &queue, const QueuedWork &work,
                                             const WorkOutcome &outcome)
{
    const QString what = queue.name() + QLatin1Char(' ') + work.key.toString();
    switch (outcome.result) {
    case WorkResult::sent:
        ++m_summary.sent;
        qCDebug(lcOffline).noquote() << "sent" << what;
        if (work.creates && outcome.createdId)
            co_await applyIdChange(*work.creates, *outcome.createdId);
        else if (work.creates)
            m_toCreate.remove(*work.creates);
        for (const auto &[local, server] : outcome.alsoCreated)
            co_await applyIdChange(local, server);
        break;
    case WorkResult::kept:
        ++m_summary.kept;
        hold(work);
        if (outcome.unreachable)
            m_summary.unreachable = true;
        qCWarning(lcOffline).noquote() << "kept on the device:" << what << "-" << outcome.reason;
        break;
    case WorkResult::refused:
        ++m_summary.refused;
        hold(work);
        if (outcome.status)
            qCWarning(lcOffline).noquote() << "refused by the server (status" << outcome.status
                                           << "):" << what << "-" << outcome.reason;
        else
            qCWarning(lcOffline).noquote() << "cannot be sent:" << what << "-" << outcome.reason;
        co_await putRecord(refusalKey(queue.name(), work.key), Value(refusalRecord(outcome, work)));
        break;
    case WorkResult::gone:
        break;
    }
}

QCoro::Task<ReplaySummary> OfflineReplay::Run::go()
{
    m_summary.ran = true;
    for (const Entry &e : m_replay.m_queues)
        e.queue->beginRun();
    co_await replayIdChanges();
    for (const Entry &e : m_replay.m_queues) {
        ReplayQueue &queue = *e.queue;
        // What is still to be created, creations queued while the run goes on included.
        m_toCreate.clear();
        for (const Entry &maker : m_replay.m_queues) {
            if (!maker.queue->createsEntities())
                continue;
            for (const QueuedWork &work : maker.queue->read()) {
                if (work.creates)
                    m_toCreate.insert(*work.creates);
            }
        }
        // A screen still on a process under its local id may have queued more under it since.
        for (const auto &[local, server] : m_summary.created)
            co_await queue.replaceId(local, server);
        // Read at its turn: the queues before it may have given its entries server ids.
        const QList<QueuedWork> entries = queue.read();
        QList<QueuedWork> together;
        for (const QueuedWork &work : entries) {
            const std::optional<qint64> author = authorOf(queue.name(), work.key);
            if (author && *author != m_user) {
                ++m_summary.othersWork;
                continue;
            }
            if (const std::optional<Refusal> refusal = refusalOf(queue.name(), work.key)) {
                if (refusal->fingerprint == fingerprint(work.stored)) {
                    ++m_summary.refused;
                    hold(work);
                    continue;
                }
                // Changed since it was refused: it is new work.
                co_await dropRecord(refusalKey(queue.name(), work.key));
            }
            if (m_summary.unreachable || mustWait(work)) {
                ++m_summary.waiting;
                hold(work);
                continue;
            }
            if (queue.sendsTogether()) {
                together.append(work);
                continue;
            }
            WorkOutcome outcome;
            try {
                outcome = co_await queue.send(work);
            } catch (const StoreIoError &) {
                throw;
            } catch (...) {
                outcome = WorkOutcome::ofFailure(std::current_exception());
            }
            co_await handle(queue, work, outcome);
        }
        if (together.isEmpty())
            continue;
        QList<WorkOutcome> outcomes;
        try {
            outcomes = co_await queue.sendAll(together);
        } catch (const StoreIoError &) {
            throw;
        } catch (...) {
            const WorkOutcome failed = WorkOutcome::ofFailure(std::current_exception());
            for (qsizetype i = 0; i < together.size(); ++i)
                outcomes.append(failed);
        }
        for (qsizetype i = 0; i < together.size(); ++i) {
            const WorkOutcome outcome = i < outcomes.size()
                    ? outcomes.at(i)
                    : WorkOutcome::kept(QStringLiteral("no outcome given"));
            co_await handle(queue, together.at(i), outcome);
        }
    }
    // What was queued under a local id meanwhile waits for the next run under the server's.
    for (const Entry &e : m_replay.m_queues) {
        for (const auto &[local, server] : m_summary.created)
            co_await e.queue->replaceId(local, server);
    }
    // Every queue has the server ids now. The records go: a local id may be made again later
    // for another entity, which must not take this one's server id.
    QList<MapKey> done;
    for (auto it = m_serverIds.cbegin(); it != m_serverIds.cend(); ++it)
        done.append(idKey(it.key()));
    co_await dropRecords(std::move(done));
    co_return m_summary;
}

// ---- the replay ----

OfflineReplay::OfflineReplay(QObject *parent) : QObject(parent), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, [this] { request("the server may be back"); });
}

OfflineReplay::~OfflineReplay()
{
    for (const QMetaObject::Connection &c : std::as_const(m_boxWatch))
        disconnect(c);
}

void OfflineReplay::addQueue(int order, std::shared_ptr<ReplayQueue> queue)
{
    const QString name = queue->name();
    std::erase_if(m_queues, [&name](const Entry &e) { return e.queue->name() == name; });
    auto at = std::find_if(m_queues.begin(), m_queues.end(),
                           [order](const Entry &e) { return e.order > order; });
    m_queues.insert(at, Entry{order, std::move(queue)});
    watchBoxes();
}

QStringList OfflineReplay::queueNames() const
{
    QStringList out;
    for (const Entry &e : m_queues)
        out.append(e.queue->name());
    return out;
}

const ReplayQueue *OfflineReplay::findQueue(const QString &name) const
{
    for (const Entry &e : m_queues) {
        if (e.queue->name() == name)
            return e.queue.get();
    }
    return nullptr;
}

void OfflineReplay::setSessionUser(std::optional<qint64> user)
{
    if (user == m_user)
        return;
    // What the last user queued and no scan has seen yet is theirs.
    scan();
    m_user = user;
    m_nextRetryMs = m_firstRetryMs;
    m_retry->stop();
    // What is queued from now on is this user's; what was queued before keeps its author.
    m_seen.clear();
    m_scanned = false;
    watchBoxes();
    scan();
    Q_EMIT changed();
}

void OfflineReplay::setOnline(bool online)
{
    m_online = online;
    if (!online)
        m_retry->stop();
}

void OfflineReplay::setRetryDelays(int firstMs, int maxMs)
{
    m_firstRetryMs = firstMs;
    m_maxRetryMs = maxMs;
    m_nextRetryMs = firstMs;
}

void OfflineReplay::watchBoxes()
{
    for (const QMetaObject::Connection &c : std::as_const(m_boxWatch))
        disconnect(c);
    m_boxWatch.clear();
    if (!recordsOpen())
        return;
    QSet<QString> names;
    for (const Entry &e : m_queues) {
        for (const QString &name : e.queue->boxes())
            names.insert(name);
    }
    for (const QString &name : std::as_const(names)) {
        Box *box = openedBox(name);
        if (!box)
            continue;
        m_boxWatch.append(connect(box, &Box::changed, this, [this] { scheduleScan(); }));
    }
}

void OfflineReplay::scheduleScan()
{
    if (m_scanQueued)
        return;
    m_scanQueued = true;
    QMetaObject::invokeMethod(
            this,
            [this] {
                m_scanQueued = false;
                scan();
            },
            Qt::QueuedConnection);
}

// Gives every entry without an author the session user, and tells of work kept outside a run.
void OfflineReplay::scan()
{
    if (!recordsOpen())
        return;
    QHash<QString, QByteArray> seen;
    bool kept = false;
    bool differs = false;
    for (const Entry &e : m_queues) {
        const QString queue = e.queue->name();
        for (const QueuedWork &work : e.queue->read()) {
            const QString name = queue + QLatin1Char('/') + work.key.toString();
            const QByteArray print = fingerprint(work.stored);
            seen.insert(name, print);
            const auto before = m_seen.constFind(name);
            if (before == m_seen.cend() || *before != print) {
                differs = true;
                // New work: the user hears of it once. A change of work already waiting (the
                // form's save takes the queued values with it) is told by what already shows it.
                if (m_scanned && !m_running && before == m_seen.cend())
                    kept = true;
            }
            if (m_user && !authorOf(queue, work.key)) {
                try {
                    finishNow(putRecord(authorKey(queue, work.key), Value(*m_user)));
                } catch (const std::exception &ex) {
                    qCWarning(lcOffline) << "author of queued work not recorded:" << ex.what();
                }
            }
        }
    }
    if (seen.size() != m_seen.size())
        differs = true;
    m_seen = std::move(seen);
    m_scanned = true;
    if (kept)
        Q_EMIT workKept();
    if (differs)
        Q_EMIT changed();
}

void OfflineReplay::stampAuthors()
{
    scan();
}

void OfflineReplay::request(const char *why)
{
    qCDebug(lcOffline) << "replay asked for:" << why;
    startDetached(
            [](QPointer<OfflineReplay> self) -> QCoro::Task<void> {
                if (self)
                    co_await self->run();
            }(this),
            "offline replay");
}

QCoro::Task<ReplaySummary> OfflineReplay::run()
{
    QPointer<OfflineReplay> self(this);
    if (m_running) {
        m_again = true;
        co_await nextSignal(this, &OfflineReplay::runFinished);
        co_return self ? m_last : ReplaySummary();
    }
    m_running = true;
    m_retry->stop();
    Q_EMIT runStarted();
    ReplaySummary summary;
    do {
        m_again = false;
        summary = co_await once();
        if (!self)
            co_return summary;
    } while (m_again && summary.ran && !summary.unreachable);
    m_running = false;
    m_last = summary;
    scan();
    scheduleRetry();
    Q_EMIT runFinished();
    Q_EMIT changed();
    co_return summary;
}

QCoro::Task<ReplaySummary> OfflineReplay::once()
{
    ReplaySummary summary;
    if (!m_user || !m_online || !recordsOpen()) {
        if (recordsOpen()) {
            for (const Entry &e : m_queues)
                summary.waiting += int(e.queue->read().size());
        }
        co_return summary;
    }
    scan();
    Run run(*this, *m_user);
    try {
        summary = co_await run.go();
    } catch (const std::exception &e) {
        qCWarning(lcOffline) << "replay stopped, what is left stays on the device:" << e.what();
        summary.ran = true;
        summary.kept = std::max(1, unsentCount());
    }
    // Records of entries that are gone.
    QSet<QString> present;
    for (const Entry &e : m_queues) {
        for (const QueuedWork &work : e.queue->read()) {
            present.insert(authorKey(e.queue->name(), work.key).toText());
            present.insert(refusalKey(e.queue->name(), work.key).toText());
        }
    }
    QList<MapKey> stale;
    for (const MapKey &key : recordsBox().keys()) {
        if (key.isText() && !key.toText().startsWith(u"i|") && !present.contains(key.toText()))
            stale.append(key);
    }
    try {
        co_await dropRecords(std::move(stale));
    } catch (const std::exception &e) {
        qCWarning(lcOffline) << "records of sent work not removed:" << e.what();
    }
    qCInfo(lcOffline).nospace() << "replay: " << summary.sent << " sent, " << summary.kept
                                << " kept, " << summary.refused << " refused, " << summary.waiting
                                << " waiting, " << summary.othersWork << " of other users"
                                << (summary.unreachable ? ", server not reached" : "");
    co_return summary;
}

void OfflineReplay::scheduleRetry()
{
    if (!m_last.ran || !m_online || !m_user)
        return;
    if (!m_last.unreachable) {
        m_nextRetryMs = m_firstRetryMs;
        return;
    }
    if (unsentCount() == 0)
        return;
    m_retry->start(m_nextRetryMs);
    m_nextRetryMs = std::min(m_maxRetryMs, m_nextRetryMs * 2);
}

QList<WaitingWork> OfflineReplay::waiting() const
{
    QList<WaitingWork> out;
    if (!m_user || !recordsOpen())
        return out;
    for (const Entry &e : m_queues) {
        const QString queue = e.queue->name();
        for (const QueuedWork &work : e.queue->read()) {
            const std::optional<qint64> author = authorOf(queue, work.key);
            if (author && *author != *m_user)
                continue;
            WaitingWork w;
            w.queue = queue;
            w.title = e.queue->title();
            w.work = work;
            if (const std::optional<Refusal> r = refusalOf(queue, work.key);
                r && r->fingerprint == fingerprint(work.stored)) {
                w.refused = true;
                w.status = r->status;
                w.reason = r->reason;
                w.refusedAt = r->at;
            }
            out.append(std::move(w));
        }
    }
    return out;
}

int OfflineReplay::unsentCount() const
{
    return int(waiting().size());
}

int OfflineReplay::othersCount() const
{
    int n = 0;
    if (!m_user || !recordsOpen())
        return n;
    for (const Entry &e : m_queues) {
        for (const QueuedWork &work : e.queue->read()) {
            const std::optional<qint64> author = authorOf(e.queue->name(), work.key);
            if (author && *author != *m_user)
                ++n;
        }
    }
    return n;
}

QCoro::Task<ReplaySummary> OfflineReplay::retry(QString queue, MapKey key)
{
    co_await dropRecord(refusalKey(queue, key));
    Q_EMIT changed();
    co_return co_await run();
}

QCoro::Task<int> OfflineReplay::discard(QString queue, MapKey key)
{
    QPointer<OfflineReplay> self(this);
    std::optional<QueuedWork> target;
    std::shared_ptr<ReplayQueue> owner;
    for (const Entry &e : m_queues) {
        if (e.queue->name() != queue)
            continue;
        owner = e.queue;
        for (const QueuedWork &work : e.queue->read()) {
            if (work.key == key)
                target = work;
        }
    }
    if (!owner || !target)
        co_return 0;
    const std::optional<qint64> author = authorOf(queue, key);
    if (m_user && author && *author != *m_user)
        co_return 0; // another user's work is theirs to give up
    int removed = 0;
    qCInfo(lcOffline).noquote() << "given up by the user:" << queue << key.toString();
    co_await owner->discard(*target);
    co_await dropEntryRecords(queue, key);
    ++removed;
    // What depends on an entity that will now never be created could never be sent.
    if (target->creates && self) {
        const WorkRef created = *target->creates;
        const std::vector<Entry> queues = m_queues;
        for (const Entry &e : queues) {
            for (const QueuedWork &work : e.queue->read()) {
                if (!work.about.contains(created) || work.creates == created)
                    continue;
                co_await e.queue->discard(work);
                co_await dropEntryRecords(e.queue->name(), work.key);
                ++removed;
            }
        }
    }
    if (self) {
        scan();
        Q_EMIT changed();
    }
    co_return removed;
}

} // namespace tarvik::offline
