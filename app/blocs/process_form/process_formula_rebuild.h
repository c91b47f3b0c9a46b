#pragma once

// What every area of the process form engine derives from the form state: the state rebuilt
// from a process, a process merged in, the state after signing, and the save body.

#include "blocs/process_form/process_formula_state.h"
#include "services/process/process_step_multiple_service.h"

#include <QCoroTask>

#include <QList>

#include <optional>

namespace tarvik {

class ProcessFormContext;

// What every process state holder offers beside its state.
class ProcessModelBloc
{
public:
    // The step to show: the one after the last valid record, the last one when that is valid,
    // 0 when none is valid, -1 for an empty list.
    static qint64 getStepIndex(const QList<ProcessDetail> &steps);
};

namespace process_form {

// Rebuilt from a process (steps, shown step and its history, element trees, value map) over
// the current state; the current state itself when no step is visible. Not published.
QCoro::Task<ProcessFormulaState> updateState(ProcessFormContext &form, Process process,
                                             StatusEnum status);

// The current state with the process merged in: its steps, its values over the current ones
// (without those of hidden elements), the document on the record at `stepIndex` (the current
// one when none). Without a process only the status changes. Not published.
ProcessFormulaState updateProcessAndSteps(const ProcessFormContext &form,
                                          const std::optional<Process> &process, StatusEnum status,
                                          std::optional<qint64> stepIndex = std::nullopt,
                                          std::optional<Asset> asset = std::nullopt);

// The tabs of a step filled once per tab; empty without a step or for an ordinary step.
QList<ValueMap> getProcessMultiTabs(const StepTabBoxes &boxes,
                                    const std::optional<ProcessStep> &step, const ValueMap &rawData,
                                    const MetricsById &elements);

// The state after signing the step at the current index: the process merged in, the tab marked
// signed (and given up once the whole step is), the change lists emptied. Not published.
ProcessFormulaState signProcess(const ProcessFormContext &form,
                                const std::optional<Process> &process,
                                const std::optional<ProviderService> &tab,
                                std::optional<Asset> document);

// The update body of the process of `s`.
ValueMap saveBody(const ProcessFormulaState &s);

} // namespace process_form

} // namespace tarvik
