#pragma once

// Processes created and steps validated on the device while the server cannot be reached. The
// creation map goes to "processCreation" under the local id, the validation body to
// "processAction" (keys: services/offline/offline_queue_keys.h); the form engine replays them.

#include "core/clock.h"
#include "core/value.h"
#include "models/activity/activity.h"
#include "models/organisation/provider_service.h"
#include "models/people/user.h"
#include "models/process/process.h"
#include "services/process/process_status_service.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tarvik {

class ActivityInstanceBox;
class EquipmentBox;
class ProcessBox;
class WorkflowBox;

// Makes (and queues) an activity instance for a reading-routine step: activity id, routine
// element id (may be absent), process id, step id; none when the activity is not stored.
using ActivityInstanceMaker = std::function<std::optional<ActivityInstance>(
        qint64, std::optional<qint64>, qint64, qint64)>;

// What `validateProcess` reads of the form engine's state.
struct OfflineValidationFrame
{
    std::optional<Process> process;
    std::optional<ProviderService> tab;
    QList<ValueMap> tabs; // the tab descriptors of the current multi-tab step
};

// The boxes a process made on the device reads and writes: its model, the stored processes
// (its id and number), the reading-routine instances it links and the equipment it names.
struct ProcessCreationBoxes
{
    const WorkflowBox &workflows;
    const ProcessBox &processes;
    ActivityInstanceBox &instances;
    const EquipmentBox &equipment;
    // Its status names its tabs.
    StepTabBoxes tabs;
};

class ProcessService
{
public:
    // None, and nothing written, when the workflow model is not stored.
    static std::optional<Process> createProcess(const ProcessCreationBoxes &boxes, ValueMap map,
                                                const std::optional<User> &user, const Clock &clock,
                                                const ActivityInstanceMaker &makeInstance);
    static qint64 maxId(const ProcessBox &processes);
    static QString maxNumber(const ProcessBox &processes, qint64 workflowId);
    static QList<ProcessDetail> createProcessDetails(const QList<ProcessStep> &steps,
                                                     const Clock &clock);
    static ValueMap fillInputRelation(ActivityInstanceBox &instances, const EquipmentBox &equipment,
                                      qint64 processId, const QList<ProcessStep> &steps,
                                      const ValueMap &values, const ValueMap &map,
                                      const ActivityInstanceMaker &makeInstance);
    static std::optional<QString> getCaptureValue(const ValueList &captures);
    static QList<ProcessStep> updateProcessSteps(const QList<ProcessStep> &steps,
                                                 const ValueMap &values);
    static ValueMap setActivityInstanceByMetricId(ActivityInstanceBox &instances, qint64 processId,
                                                  const QList<ProcessStep> &steps, qint64 metricId,
                                                  const ValueMap &values,
                                                  const ActivityInstanceMaker &makeInstance);
    // Always queues the body; none when no process is open or the step is not one of its steps.
    static std::optional<Process> validateProcess(const ProcessStatusBoxes &boxes,
                                                  const OfflineValidationFrame &frame,
                                                  ValueMap body);
    // The two halves of it, for callers that wait for the queue write: the key and entry of the
    // validation in "processAction", and the process with the step marked valid on the device.
    static std::pair<MapKey, ValueMap> validationEntry(ValueMap body);
    static std::optional<Process> validateLocally(const ProcessStatusBoxes &boxes,
                                                  const OfflineValidationFrame &frame,
                                                  qint64 stepId);
};

} // namespace tarvik
