/*
 * Sends the risks queued offline, one request for each process. They live in a map of the general
 * cache, from process id to list of risks, and each change reads that map afresh, alters a copy
 * and writes it back whole. Process ids are corrected in two places: replaceId moves a list to its
 * server id in the cache, and send fixes ids still local in the body alone. After a request, only
 * the risks it carried are taken out.
 */
#include "config/api_client.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/queue_replay.h"
#include "storages/abstract_box.h"
#include "storages/process_boxes.h"

namespace tarvik {

namespace {

using offline::QueuedWork;
using offline::WorkOutcome;

// Risks queued under a local id by a form that still showed the process under it, after every
// queue had the server's id, name the process by its trackId.
ValueList risksUnderServerIds(const ValueList &risks, const QMap<qint64, Process> &byTrackId)
{
    ValueList out;
    out.reserve(risks.size());
    for (const Value &risk : risks) {
        const Value &processId = risk["risk_item"]["processId"];
        // cend() stands for both no integer id and no such process, and must be tested before
        // found is read. If process 90 has trackId 5, a risk naming 5 is sent with 90; the others
        // pass unchanged, in their order.
        const auto found
                = processId.isInt() ? byTrackId.constFind(processId.toInt()) : byTrackId.cend();
        if (found == byTrackId.cend() || found->id == processId.toInt()) {
            out.append(risk);
            continue;
        }
        ValueMap payload = risk.toMap();
        ValueMap item = payload.value("risk_item").toMap();
        item.insert("processId", found->id);
        payload.insert("risk_item", Value(std::move(item)));
        out.append(Value(std::move(payload)));
    }
    return out;
}

QList<qint64> riskProcessIds(qint64 key, const ValueList &risks)
{
    // The key comes first, then each other id once: key 90 with risks naming 90, 5 and 5 gives 90,
    // 5. The work is thus also tied to a local id that a risk still carries.
    QList<qint64> ids{key};
    for (const Value &risk : risks) {
        const Value &id = risk["risk_item"]["processId"];
        if (id.isInt() && !ids.contains(id.toInt()))
            ids.append(id.toInt());
    }
    return ids;
}

// Gives a copy; a change to it takes effect only through storeQueuedRisks.
ValueMap queuedRisks()
{
    return offline::cacheValue(offline::kRisksCacheKey).toMap();
}

// The risk map of the general cache, written and awaited; gone once empty.
QCoro::Task<void> storeQueuedRisks(ValueMap all)
{
    Box &cache = boxStore().box(QString::fromLatin1(offline::kCacheBox), BoxKind::untyped());
    const MapKey key(offline::kRisksCacheKey);
    if (all.isEmpty()) {
        if (cache.containsKey(key))
            co_await cache.deleteKey(key);
        co_return;
    }
    const Value value(std::move(all));
    co_await cache.put(key, value);
}

// Takes `sent` out of the process's risks, which may have grown meanwhile; the process leaves
// the map once none of its risks is left.
QCoro::Task<void> eraseSentRisks(qint64 processId, ValueList sent)
{
    // Read again here, since risks may have been added while the request was under way.
    ValueMap all = queuedRisks();
    const MapKey key(processId);
    ValueList remaining = all.value(key).toList();
    bool changed = false;
    for (const Value &risk : sent) {
        // Matches by full content and removes one element for each risk sent: with A and B sent
        // and A, B, C stored, C remains.
        const qsizetype at = remaining.indexOf(risk);
        if (at >= 0) {
            remaining.removeAt(at);
            changed = true;
        }
    }
    if (!changed)
        co_return;
    if (remaining.isEmpty())
        all.remove(key);
    else
        all.insert(key, Value(std::move(remaining)));
    co_await storeQueuedRisks(std::move(all));
}

// The risks of one process go in one request, keyed by that process in the general cache's
// "risk" map.
class RiskQueue final : public offline::ReplayQueue
{
public:
    RiskQueue(ApiClient &api, ProcessBox &processes)
        : m_repository(api), m_processBox(processes) { }

    QString name() const override { return offline::kRiskQueue; }
    QString title() const override { return uiText(u"Risques"); }
    QStringList boxes() const override { return {QString::fromLatin1(offline::kCacheBox)}; }
    // Processes may have received server ids since the last run, so the next send has to read them
    // again.
    void beginRun() override { m_byTrackId.reset(); }

    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        const Value all = offline::cacheValue(offline::kRisksCacheKey);
        // A null value just means that nothing is queued; anything else that is not a map is
        // logged and left as it is.
        if (!all.isMap()) {
            if (!all.isNull())
                qCWarning(lcOffline) << "Queued risks that cannot be read left stored";
            return out;
        }
        for (const auto &[key, risks] : all.toMap()) {
            if (!key.isInt() || !risks.isList()) {
                qCWarning(lcOffline)
                        << "Queued risks that cannot be read left stored:" << key.toString();
                continue;
            }
            if (risks.toList().isEmpty())
                continue;
            QueuedWork w;
            w.key = key;
            w.stored = risks;
            w.about = offline::processWork(riskProcessIds(key.toInt(), risks.toList()));
            w.label = offline::processWorkLabel(m_processBox, u"Risques du processus", key.toInt());
            out.append(std::move(w));
        }
        return out;
    }

    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        // Taken from the cache, not from work.stored, so risks added since read() go in the same
        // request.
        const Value now = queuedRisks().value(work.key);
        if (!now.isList() || now.toList().isEmpty())
            co_return WorkOutcome::gone();
        // Kept as stored, apart from the body: eraseSentRisks looks for equal elements and would
        // not find risks whose process id was rewritten for sending.
        const ValueList risks = now.toList();
        if (!m_byTrackId)
            m_byTrackId = m_processBox.groupData();
        ValueList body = risksUnderServerIds(risks, *m_byTrackId);
        try {
            // A list, whatever it holds: an answer without one cannot be read and keeps them.
            co_await m_repository.bulkProcessRisks(std::move(body));
        } catch (...) {
            co_return WorkOutcome::ofFailure(std::current_exception());
        }
        const qint64 processId = work.key.toInt();
        co_await eraseSentRisks(processId, risks);
        co_return WorkOutcome::sent();
    }

    QCoro::Task<void> replaceId(offline::WorkRef local, qint64 server) override
    {
        // With equal ids the list would be joined to itself below and every risk queued twice.
        if (local.kind != offline::kProcessWork || local.id == server)
            co_return;
        ValueMap all = queuedRisks();
        const Value queued = all.value(MapKey(local.id));
        if (!queued.isList())
            co_return;
        // After those queued under the server's id already, if any.
        ValueList moved = all.value(MapKey(server)).toList();
        for (const Value &risk : queued.toList()) {
            ValueMap payload = risk.toMap();
            ValueMap item = payload.value("risk_item").toMap();
            // Only risks naming this local id are changed; one that names another process keeps
            // its id, though it moves with the list.
            if (item.value("processId") == Value(local.id))
                item.insert("processId", server);
            payload.insert("risk_item", Value(std::move(item)));
            moved.append(Value(std::move(payload)));
        }
        // Both changes are made in one map and stored in one write, so the cache does not hold the
        // risks under both ids or under neither.
        all.remove(MapKey(local.id));
        all.insert(MapKey(server), Value(std::move(moved)));
        co_await storeQueuedRisks(std::move(all));
    }

    // Removes the risks listed in the work given; those queued for the process since then stay.
    QCoro::Task<void> discard(QueuedWork work) override
    {
        const qint64 processId = work.key.toInt();
        ValueList given = work.stored.toList();
        co_await eraseSentRisks(processId, std::move(given));
    }

private:
    ProcessRepository m_repository;
    ProcessBox &m_processBox;
    // The stored processes by trackId, read once a run.
    std::optional<QMap<qint64, Process>> m_byTrackId;
};

} // namespace

namespace offline {

void addRiskQueue(OfflineReplay &replay, ApiClient &api, ProcessBox &processes)
{
    replay.addQueue(kRiskOrder, std::make_shared<RiskQueue>(api, processes));
}

} // namespace offline

} // namespace tarvik
