/*
 * Picks the stored processes a form may offer as parents, writes a chosen parent into the stored
 * process, and keeps assignments and risks queued in two cached maps. Each change to a queue reads
 * the whole map, alters one entry and puts the whole map back. Assignments are keyed by process
 * and element together, while risks are lists keyed by process id. Queued risks are turned into
 * models only when read back, with their temporary id standing in as the id.
 */
#include "services/offline/process_assign_workflow_service.h"

#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/process_boxes.h"

#include <algorithm>

namespace tarvik {

namespace {

// The number is put in front unless the name already holds it followed by " -": number "12" and
// name "Pump" give "12 - Pump", while "12 - Pump" stays as it is. Without a name the result is "12
// - ".
QString displayName(const Process &p)
{
    if (!p.name)
        return p.number + QStringLiteral(" - ");
    if (!p.name->contains(p.number + QStringLiteral(" -")))
        return p.number + QStringLiteral(" - ") + *p.name;
    return *p.name;
}

// The status is matched by its text, so the process's own steps link it to an id. With stepIds {4,
// 7} and a status "desc" of "Control", the process counts if its step 4 or 7 has "Control" as
// `nom`.
bool standsAtOneOf(const Process &p, const ValueList &stepIds)
{
    if (!p.lastStatus)
        return false;
    const Value &desc = p.lastStatus->value("desc");
    if (!desc.isText())
        return false;
    for (const ProcessStep &s : p.processSteps) {
        if (stepIds.contains(Value(s.id)) && s.nom == desc.toText())
            return true;
    }
    return false;
}

} // namespace

QList<Process> ProcessAssignWorkflowService::getProcesses(const ProcessBox &processes,
                                                          const std::optional<Metric> &element)
{
    // The order matters: each optional is tested before it is read through, and the code below
    // dereferences them without further checks.
    if (!element || !element->config || !element->config->workflowId || !element->config->stepIds
        || element->config->stepIds->isEmpty())
        return {};
    const qint64 workflowId = *element->config->workflowId;
    const ValueList &stepIds = *element->config->stepIds;
    QList<Process> out;
    for (const Process &p : processes.getProcessList()) {
        if (p.workflow.id != workflowId || !p.trackId || !standsAtOneOf(p, stepIds))
            continue;
        // Only the returned copy carries the display name; the stored process keeps its own.
        Process::Changes c;
        c.name = displayName(p);
        out.append(p.copyWith(c));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Process &a, const Process &b) { return a.id > b.id; });
    return out;
}

// Without parents, one copy marked isForceUpdate is stored and returned alone. With parents 5 and
// 8, both writes go to the process's own key, so the stored copy ends with parentId 8, and the
// result is 5, 8, then that copy.
QList<Process>
ProcessAssignWorkflowService::assignProcesses(ProcessBox &processes, const Process &process,
                                              const std::optional<QList<Process>> &parents)
{
    if (!parents || parents->isEmpty()) {
        Process::Changes c;
        c.isForceUpdate = true;
        const Process cleared = process.copyWith(c);
        processes.put(MapKey(cleared.id), cleared);
        return {cleared};
    }
    Process last = process;
    for (const Process &parent : *parents) {
        Process::Changes c;
        c.parentId = parent.id;
        last = process.copyWith(c);
        processes.put(MapKey(last.id), last);
    }
    QList<Process> out = *parents;
    out.append(last);
    return out;
}

void ProcessAssignWorkflowService::queueAssignment(qint64 processId, qint64 elementId,
                                                   const ValueMap &body)
{
    ValueMap all = offline::cacheValue(offline::kAssignmentsCacheKey).toMap();
    // Queuing again for the same process and element replaces the earlier body; other entries
    // stay.
    all.insert(MapKey(offline::assignmentKey(processId, elementId)), body);
    offline::putCacheValue(offline::kAssignmentsCacheKey, std::move(all));
}

QList<std::pair<QString, ValueMap>> ProcessAssignWorkflowService::getAssignProcessesCache()
{
    const Value v = offline::cacheValue(offline::kAssignmentsCacheKey);
    QList<std::pair<QString, ValueMap>> out;
    if (!v.isMap())
        return out;
    for (const auto &e : v.toMap().entries())
        out.append({e.first.toString(), e.second.toMap()});
    return out;
}

// Removing one of two keys writes the other back. Once nothing is left, the cache entry itself is
// removed rather than kept as an empty map.
void ProcessAssignWorkflowService::deleteAssignProcessesCache(const QString &key)
{
    ValueMap all = offline::cacheValue(offline::kAssignmentsCacheKey).toMap();
    if (!all.isEmpty()) {
        all.remove(MapKey(key));
        if (!all.isEmpty()) {
            offline::putCacheValue(offline::kAssignmentsCacheKey, std::move(all));
            return;
        }
    }
    offline::removeCacheValue(offline::kAssignmentsCacheKey);
}

void ProcessRiskService::saveRiskProcess(const ValueMap &risk, qint64 processId)
{
    ValueMap all = offline::cacheValue(offline::kRisksCacheKey).toMap();
    const Value &current = all.value(MapKey(processId));
    // Null means no risk is queued yet and starts a new list. Any other value that is not a list
    // stays untouched, and the risk is not added.
    if (!current.isNull() && !current.isList())
        return;
    ValueList list = current.toList();
    list.append(risk);
    all.insert(MapKey(processId), Value(std::move(list)));
    offline::putCacheValue(offline::kRisksCacheKey, std::move(all));
}

// Changes the caller's map as well: "risk_item" gets its "tmpId" as "id", so a tmpId of 17 gives a
// risk with id 17.
RiskProcess ProcessRiskService::getProcessRisk(ValueMap &risk)
{
    ValueMap item = risk.value("risk_item").toMap();
    item.insert("id", item.value("tmpId"));
    risk.insert("risk_item", item);
    return RiskProcess::fromJson(item);
}

QList<RiskProcess> ProcessRiskService::getProcessRisks(qint64 processId,
                                                       const QList<RiskProcess> &atHand)
{
    const ValueList queued = offline::cacheValue(offline::kRisksCacheKey)
                                     .toMap()
                                     .value(MapKey(processId))
                                     .toList();
    QList<qint64> ids;
    for (const RiskProcess &r : atHand)
        ids.append(r.id);
    QList<RiskProcess> out;
    for (const Value &v : queued) {
        ValueMap risk = v.toMap();
        ValueMap item = risk.value("risk_item").toMap();
        const Value tmpId = item.value("tmpId");
        // A risk already at hand is recognised by its temporary id. One whose tmpId is not an
        // integer cannot be compared and is listed.
        if (tmpId.isInt() && ids.contains(tmpId.toInt()))
            continue;
        out.append(getProcessRisk(risk));
    }
    return out;
}

} // namespace tarvik
