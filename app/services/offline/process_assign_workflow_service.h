#pragma once

// Parent assignments and risks of a process form kept while the network is unreachable, in the
// general cache under "assignWorkflow" and "risk" (see offline_queue_keys.h); the one replay sends
// them (process_queues.h, queue_replay.h).

#include "core/value.h"
#include "models/process/metric.h"
#include "models/process/process.h"
#include "models/risk/risk.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

class ProcessBox;

class ProcessAssignWorkflowService
{
public:
    // The stored processes that may become the element's parents, highest id first.
    static QList<Process> getProcesses(const ProcessBox &processes,
                                       const std::optional<Metric> &element);
    // Writes the assignment into the stored process; gives what to show as assigned.
    static QList<Process> assignProcesses(ProcessBox &processes, const Process &process,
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
};

} // namespace tarvik
