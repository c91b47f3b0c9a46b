#pragma once

// Parent assignments and risks of a process form kept while the network is unreachable, in the
// general cache under "assignWorkflow" and "risk" (see offline_queue_keys.h).

#include "core/value.h"
#include "models/process/metric.h"
#include "models/process/process.h"
#include "models/risk/risk.h"
#include "services/offline/queue_replay.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

class ProcessRepository;

class ProcessAssignWorkflowService
{
public:
    // The stored processes that may become the element's parents, highest id first.
    static QList<Process> getProcesses(const std::optional<Metric> &element);
    // Writes the assignment into the stored process; gives what to show as assigned.
    static QList<Process> assignProcesses(const Process &process,
                                          const std::optional<QList<Process>> &parents);
    // Queues one assignment body under its key.
    static void queueAssignment(qint64 processId, qint64 elementId, const ValueMap &body);
    // Key and body of each queued assignment, in the map's order.
    static QList<std::pair<QString, ValueMap>> getAssignProcessesCache();
    static void deleteAssignProcessesCache(const QString &key);
};

class ProcessRiskService
{
public:
    static void saveRiskProcess(const ValueMap &risk, qint64 processId);
    static RiskProcess getProcessRisk(ValueMap &risk);
    // The queued risks of the process that are not among those at hand.
    static QList<RiskProcess> getProcessRisks(qint64 processId, const QList<RiskProcess> &atHand);
    // The queued risks of each process, in the map's order.
    static QList<std::pair<qint64, ValueList>> getQueuedRisks();
    // Takes the sent risks out of the process's queue, which may have grown meanwhile; the
    // process leaves the queue once none of its risks is left.
    static void removeSentRisks(qint64 processId, const ValueList &sent);
    // The risks queued for a process created offline go under its server id, and name it.
    static void updateProcessIdForRisks(qint64 localId, qint64 serverId);

    // The replay of the queue: one request per process, in the map's order. A process's risks
    // leave the queue once their own request has succeeded, and only those that were sent; what
    // was queued meanwhile stays, and so do the risks of a process whose creation is still
    // queued. A server that cannot be reached stops the run; any other failure keeps that
    // process's risks, and the others still go. One replay runs at a time.
    static QCoro::Task<offline::ReplayOutcome> syncRisks(ProcessRepository &processes);
};

} // namespace tarvik
