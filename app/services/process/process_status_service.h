#pragma once

// What the lists and headers show as a process's state: the step it stands at (or the closed
// state) with the delivery state of a provision step, its colour, and the next step that its
// display condition does not hide. All read the workflow model stored in the local store.

#include "core/value.h"
#include "models/process/metric.h"
#include "models/process/process.h"
#include "models/process/process_parts.h"
#include "models/process/process_step.h"
#include "services/process/data_utils.h"
#include "services/process/process_step_multiple_service.h"

#include <optional>

namespace tarvik {

class WorkflowBox;

// The boxes a process's status reads: its stored model and the names of its tabs.
struct ProcessStatusBoxes
{
    const WorkflowBox &workflows;
    StepTabBoxes tabs;
};

class ProcessStatusService
{
public:
    static ProcessReturnStatus getStatus(const ProcessStatusBoxes &boxes, const Process &process);
    static ProcessReturnStatus getStepStatus(const StepTabBoxes &boxes, const Process &process,
                                             const ProcessStep &step);
    static std::optional<QString> getStepColorByStatus(const ValueList &etats, qint64 number);
    static bool isMd(const Process &process, const Metric &element, const DataPath &scopes = {});
    static bool isRe(const Process &process, const Metric &element, const DataPath &scopes = {});
};

class ProcessColorService
{
public:
    static QString getColorWithStatus(const WorkflowBox &workflows, const Process &process,
                                      const ProcessReturnStatus &status);
};

class ProcessStepCondition
{
public:
    static std::optional<ProcessStep> getNextStep(const WorkflowBox &workflows,
                                                  const Process &process, const ProcessStep &step);
    static bool isHiddenStep(const WorkflowBox &workflows, const Process &process,
                             const ProcessStep &step);
};

// The services `Process::derived` computes a process's display fields with.
class ProcessDisplayService final : public ProcessDisplayServices
{
public:
    // The boxes must outlive the service.
    explicit ProcessDisplayService(ProcessStatusBoxes boxes) : m_boxes(boxes) { }

    ProcessReturnStatus getStatus(const Process &process) const override;
    QString getColorWithStatus(const Process &process,
                               const ProcessReturnStatus &status) const override;
    ValueMap mappingDetails(const Process &process) const override;

private:
    ProcessStatusBoxes m_boxes;
};

} // namespace tarvik
