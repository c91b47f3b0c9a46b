/*
 * Builds new form states from a process and the body of a save request from a state. Two paths
 * lead to a new state: one moves the form to the step the process has reached, loading its history
 * and rebuilding its elements, while the other refreshes the process and its steps in place and
 * also serves signing. These functions return the state and leave emitting it to the caller. The
 * first path waits for the network, so it reads the form's state again afterwards.
 */
#include "blocs/process_form/process_formula_rebuild.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_trees.h"
#include "config/api_client.h"
#include "core/log.h"
#include "models/process/process_model.h"
#include "repositories/process_repository.h"
#include "services/process/process_step_multiple_service.h"

namespace tarvik {

// The step after the last valid one, or the last step when that one is valid. Flags [true, false,
// true, false] give 3, as an earlier gap does not count; [true, true] gives 1, no valid step gives
// 0, and an empty list gives -1.
qint64 ProcessModelBloc::getStepIndex(const QList<ProcessDetail> &steps)
{
    qint64 lastValid = -1;
    for (qsizetype i = steps.size() - 1; i >= 0; --i) {
        if (steps.at(i).isValid.value_or(false)) {
            lastValid = i;
            break;
        }
    }
    return lastValid < steps.size() - 1 ? lastValid + 1 : lastValid;
}

namespace {

// The id of the model's own payload when it has one, else the workflow's.
qint64 processModelId(const Process &process)
{
    // A ProcessPdp record takes precedence over a ProcessDt3 one; the workflow id is the fallback
    // for models that hold neither.
    if (const ProcessPdp *pdp = process.processModel.record<ProcessPdp>())
        return pdp->id;
    if (const ProcessDt3 *dt3 = process.processModel.record<ProcessDt3>())
        return dt3->id;
    return process.workflow.id;
}

} // namespace

namespace process_form {

QCoro::Task<ProcessFormulaState> updateState(ProcessFormContext &form, Process process,
                                             StatusEnum status)
{
    const QList<ProcessDetail> steps = getProcessSteps(process, form.clock());
    const qint64 index = ProcessModelBloc::getStepIndex(steps);
    // Without steps there is nothing to move to, so the caller gets the current state back, with
    // neither `process` nor `status` applied.
    if (index < 0)
        co_return form.state();
    const ProcessDetail record = steps.at(index);
    // Every record of the step list carries its model step.
    const qint64 stepId = record.etape->id;
    MetricsById elements = groupProcessMetrics(process);

    ValueList history;
    // An ApiError leaves the history empty and the step is still shown. Other exceptions, such as
    // one for an unreadable answer, pass to the caller, which has to handle them.
    try {
        history = co_await form.processRepository().getProcessStepLogs(process.id, stepId);
    } catch (const ApiError &e) {
        qCInfo(lcLogicProcess) << "Step history of process" << process.id
                               << "not loaded:" << e.what();
    }

    // The shown step is the model step with the validity of this process's record and the loaded
    // history put on it.
    ProcessStep::Changes shown;
    shown.isValid = record.isValid;
    shown.logs = std::move(history);
    ProcessStep step = record.etape->copyWith(shown);
    QList<Metric> metrics = getStepElementTree(stepId, process.processSteps, elements);
    QList<Metric> previous = getPreviousMetrics(stepId, process.processSteps);
    QMap<qint64, QList<Metric>> buttons = groupActionMetrics(process.processSteps);
    // Read after the wait: other handlers may have moved the state meanwhile.
    co_return form.state().copyWith({.process = process,
                                     .steps = steps,
                                     .name = process.name,
                                     .stepIndex = index,
                                     .status = status,
                                     .groupMetrics = std::move(elements),
                                     .metrics = std::move(metrics),
                                     .previousMetrics = std::move(previous),
                                     .rawData = process.rawData,
                                     .step = std::move(step),
                                     .actionMetrics = std::move(buttons)});
}

// Refreshes the process without moving the form to another step: `stepIndex` here picks the record
// that receives the asset and is not written to the state. Without a process just the status
// changes, and the asset is ignored.
ProcessFormulaState updateProcessAndSteps(const ProcessFormContext &form,
                                          const std::optional<Process> &process, StatusEnum status,
                                          std::optional<qint64> stepIndex,
                                          std::optional<Asset> asset)
{
    const ProcessFormulaState &now = form.state();
    if (!process)
        return now.copyWith({.status = status});
    QList<ProcessDetail> steps = getProcessSteps(*process, form.clock());
    const qint64 index = stepIndex ? *stepIndex : now.stepIndex;
    // An index outside the list skips this step, but the asset still reaches the state below.
    if (asset && index >= 0 && index < steps.size()) {
        ProcessDetail::Changes withAsset;
        withAsset.asset = asset;
        steps[index] = steps.at(index).copyWith(withAsset);
    }
    // The process's values go over the form's, and keys it lacks survive: {"12": 5, "13": 7} with
    // {"12": 6} gives {"12": 6, "13": 7} before withoutHiddenValues is applied.
    ValueMap rawData = now.rawData;
    for (const auto &[key, value] : process->rawData)
        rawData.insert(key, value);
    return now.copyWith({.process = process,
                         .steps = std::move(steps),
                         .status = status,
                         .rawData = withoutHiddenValues(*process, std::move(rawData)),
                         .asset = std::move(asset)});
}

QList<ValueMap> getProcessMultiTabs(const StepTabBoxes &boxes,
                                    const std::optional<ProcessStep> &step, const ValueMap &rawData,
                                    const MetricsById &elements)
{
    if (!step)
        return {};
    return ProcessStepMultipleService::getStepMultiple(boxes, *step, rawData, elements);
}

// Builds on updateProcessAndSteps with the form's current index, then settles the tab and the
// pending edits. Without a process the steps and values stay as they were, but the tab is still
// marked valid and the edits are still cleared.
ProcessFormulaState signProcess(const ProcessFormContext &form,
                                const std::optional<Process> &process,
                                const std::optional<ProviderService> &tab,
                                std::optional<Asset> document)
{
    const qint64 index = form.state().stepIndex;
    ProcessFormulaState next
            = updateProcessAndSteps(form, process, StatusEnum::signed_, index, std::move(document));
    if (tab) {
        ProviderService::Changes valid;
        valid.isValid = true;
        next.tab = tab->copyWith(valid);
        // The last tab signed completes the step: no tab is left to choose.
        if (index >= 0 && index < next.steps.size() && next.steps.at(index).isValid.value_or(false))
            next.tab.reset();
    }
    // The grouped elements are those the form already had, as the refresh above does not regroup
    // them.
    if (process)
        next.stepMetrics = getStepMetrics(process->processSteps, next.groupMetrics);
    // Signing counts as having sent the user's edits. A caller whose user still has unsent ones
    // must put these three lists back before emitting, as the real-time handler does.
    next.inputTypes.clear();
    next.inputMetriqueIds.clear();
    next.changedMetriques.clear();
    return next;
}

// Reads everything from the state passed in and changes nothing. Missing parts are sent as null
// under their key rather than left out, so the body has the same keys for every state.
ValueMap saveBody(const ProcessFormulaState &s)
{
    const std::optional<Process> &p = s.process;
    Value stepId;
    // The index may be out of range and a record may lack its model step; the step id is then
    // null.
    if (s.stepIndex >= 0 && s.stepIndex < s.steps.size() && s.steps.at(s.stepIndex).etape)
        stepId = Value(s.steps.at(s.stepIndex).etape->id);
    const Value modelId = p ? Value(processModelId(*p)) : Value();
    const Value creator = p && p->userCreated ? Value(p->userCreated->id) : Value();
    ValueList changed;
    for (const ValueMap &m : s.changedMetriques)
        changed.append(Value(m));
    ValueList ids;
    for (qint64 id : s.inputMetriqueIds)
        ids.append(Value(id));
    ValueList types;
    for (const QString &t : s.inputTypes)
        types.append(Value(t));
    ValueMap body;
    body.insert("id", p ? Value(p->id) : Value());
    body.insert("processModeleId", modelId);
    body.insert("processId", p ? Value(p->id) : Value());
    body.insert("stepId", stepId);
    // This is the step's `ordre`, not its position in the list.
    body.insert("step", s.step ? Value(s.step->ordre) : Value());
    // The full values are sent, not just the changed ones; the edits are named separately in the
    // three lists below.
    body.insert("rawData", Value(s.rawData));
    body.insert("version", p ? orNull(p->version) : Value());
    body.insert("statusCode", Value());
    body.insert("tableauId", orNull(s.pageId));
    body.insert("pageId", orNull(s.pageId));
    body.insert("tab", s.tab ? Value(s.tab->toJson()) : Value());
    body.insert("inputTypes", Value(std::move(types)));
    body.insert("inputMetriqueIds", Value(std::move(ids)));
    body.insert("changedMetriques", Value(std::move(changed)));
    body.insert("workflowId", modelId);
    body.insert("createdBy", creator);
    body.insert("actionBy", creator);
    return body;
}

} // namespace process_form

} // namespace tarvik
