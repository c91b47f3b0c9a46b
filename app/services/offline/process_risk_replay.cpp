#include "config/api_client.h"
#include "core/log.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_assign_workflow_service.h"
#include "storages/process_boxes.h"

namespace tarvik {

namespace {

using offline::ReplayOutcome;

// Risks queued under a local id before the process replay rewrote the queue (by a form that
// still showed the process under it) name the process by its trackId.
ValueList withServerProcessIds(const ValueList &risks, const QMap<qint64, Process> &byTrackId)
{
    ValueList out;
    out.reserve(risks.size());
    for (const Value &risk : risks) {
        const Value &processId = risk["risk_item"]["processId"];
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

QList<qint64> processIdsOf(qint64 key, const ValueList &risks)
{
    QList<qint64> ids{key};
    for (const Value &risk : risks) {
        const Value &id = risk["risk_item"]["processId"];
        if (id.isInt() && !ids.contains(id.toInt()))
            ids.append(id.toInt());
    }
    return ids;
}

QCoro::Task<ReplayOutcome> replayRisks(ProcessRepository &repository)
{
    const QList<std::pair<qint64, ValueList>> queued = ProcessRiskService::getQueuedRisks();
    if (queued.isEmpty())
        co_return ReplayOutcome::nothingQueued;
    const QMap<qint64, Process> byTrackId = ProcessBox::instance().groupData();
    bool kept = false;
    for (const auto &[processId, snapshot] : queued) {
        // As queued now: the process replay may have moved them under a server id meanwhile.
        const Value now = offline::cacheValue(offline::kRisksCacheKey)[MapKey(processId)];
        if (!now.isList() || now.toList().isEmpty())
            continue;
        const ValueList risks = now.toList();
        // Its process is not on the server yet: the risks would name a local id.
        if (offline::awaitsCreation(processIdsOf(processId, risks))) {
            kept = true;
            continue;
        }
        try {
            co_await repository.bulkProcessRisks(withServerProcessIds(risks, byTrackId));
        } catch (const ApiError &e) {
            qCWarning(lcData) << "Risks queued for process" << processId
                              << "not sent, kept queued:" << e.what();
            if (offline::stopsReplay(e))
                co_return ReplayOutcome::failed;
            kept = true;
            continue;
        }
        ProcessRiskService::removeSentRisks(processId, risks);
    }
    co_return kept ? ReplayOutcome::someKept : ReplayOutcome::allSent;
}

offline::ReplayGate &riskReplayGate()
{
    static offline::ReplayGate g;
    return g;
}

} // namespace

QCoro::Task<ReplayOutcome> ProcessRiskService::syncRisks(ProcessRepository &processes)
{
    return riskReplayGate().run(
            [&processes](offline::ReplayView) { return replayRisks(processes); },
            offline::ReplayView{});
}

} // namespace tarvik
