#include "blocs/process_form/process_formula_bloc.h"

#include "blocs/process_form/process_formula_offline.h"
#include "blocs/process_form/process_formula_trees.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/process/process_step_multiple_service.h"
#include "storages/process_boxes.h"

namespace tarvik {

void ProcessFormulaBloc::registerLoadHandlers()
{
    on<ProcessGetOneEvent>(&ProcessFormulaBloc::onGetProcess);
    on<ProcessResetEvent>(&ProcessFormulaBloc::onResetProcess);
}

QCoro::Task<void> ProcessFormulaBloc::onGetProcess(const ProcessGetOneEvent &event)
{
    flushPendingSaves();
    // Nothing of the previous process survives, but the tab chosen stays.
    const std::optional<ProviderService> tab = state().tab;
    ProcessFormulaState fresh;
    fresh.pageId = event.pageId;
    fresh.stepIndex = 1;
    fresh.tab = tab;
    emitState(std::move(fresh));

    const qint64 processId = event.processId;
    std::optional<Process> process;
    try {
        process = co_await processRepository().getProcessById(processId);
        if (process) {
            const std::optional<qint64> pageId = event.pageId ? event.pageId : process->pageId;
            Process::Changes withPage;
            withPage.pageId = pageId;
            process = process->copyWith(withPage);
            ProcessBox::instance().add(*process);
        }
    } catch (const ApiError &e) {
        if (!e.isSocketError()) {
            qCWarning(lcData) << "Process" << processId << "not loaded:" << e.what();
            emitState(state().copyWith({.status = StatusEnum::error}));
            co_return;
        }
        process = ProcessBox::instance().get(MapKey(processId));
    } catch (const std::exception &e) {
        // An answer that cannot be read as a process: the form says so instead of loading on.
        qCWarning(lcData) << "Process" << processId << "not read:" << e.what();
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    if (!process) {
        // Neither the server nor the store has it: say so rather than stay at the loading state.
        qCWarning(lcData) << "Process" << processId << "is neither on the server nor stored";
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }

    // Work kept on the device and not yet on the server shows over the copy, listed as changed,
    // so that the form shows what the user did and the next save sends it.
    const std::optional<ValueMap> queued
            = offline::OfflineQueue(offline::kDataBox).get(MapKey(offline::dataKey(processId)));
    QList<qint64> queuedIds;
    if (queued) {
        queuedIds = process_form::intsOf(queued->value("inputMetriqueIds"));
        Process::Changes withQueued;
        withQueued.rawData = process_form::keepUnsavedValues(
                process->rawData, process->rawData, queued->value("rawData").toMap(), queuedIds);
        process = process->copyWith(withQueued);
    }

    ProcessFormulaState s;
    try {
        s = co_await updateState(*process, StatusEnum::success);
    } catch (const std::exception &e) {
        // A step history that cannot be read: the form says so rather than stay empty.
        qCWarning(lcData) << "Process" << processId << "not shown:" << e.what();
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    if (queued) {
        s.inputMetriqueIds = queuedIds;
        for (const Value &m : queued->value("changedMetriques").toList()) {
            if (m.isMap())
                s.changedMetriques.append(m.toMap());
        }
        for (const Value &t : queued->value("inputTypes").toList())
            s.inputTypes.append(t.toText());
    }
    QList<ValueMap> tabs = getProcessMultiTabs(s.step, s.rawData, s.groupMetrics);
    QMap<qint64, QList<Metric>> stepMetrics = getStepMetrics(process->processSteps, s.groupMetrics);
    emitState(s.copyWith({.stepMetrics = std::move(stepMetrics), .tabs = std::move(tabs)}));
    add(ProcessRiskGetEvent{process->id});
}

QCoro::Task<ProcessFormulaState> ProcessFormulaBloc::updateState(Process process, StatusEnum status)
{
    const QList<ProcessDetail> steps = getProcessSteps(process, clock());
    const qint64 index = getStepIndex(steps);
    if (index < 0)
        co_return state();
    const ProcessDetail record = steps.at(index);
    // Every record of the step list carries its model step.
    const qint64 stepId = record.etape->id;
    MetricsById elements = groupProcessMetrics(process);

    ValueList history;
    try {
        history = co_await processRepository().getProcessStepLogs(process.id, stepId);
    } catch (const ApiError &e) {
        qCInfo(lcData) << "Step history of process" << process.id << "not loaded:" << e.what();
    }

    ProcessStep::Changes shown;
    shown.isValid = record.isValid;
    shown.logs = std::move(history);
    ProcessStep step = record.etape->copyWith(shown);
    QList<Metric> metrics = getStepElementTree(stepId, process.processSteps, elements);
    QList<Metric> previous = getPreviousMetrics(stepId, process.processSteps);
    QMap<qint64, QList<Metric>> buttons = groupActionMetrics(process.processSteps);
    // Read after the wait: other handlers may have moved the state meanwhile.
    co_return state().copyWith({.process = process,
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

ProcessFormulaState ProcessFormulaBloc::updateProcessAndSteps(const std::optional<Process> &process,
                                                              StatusEnum status,
                                                              std::optional<qint64> stepIndex,
                                                              std::optional<Asset> asset) const
{
    if (!process)
        return state().copyWith({.status = status});
    QList<ProcessDetail> steps = getProcessSteps(*process, clock());
    const qint64 index = stepIndex ? *stepIndex : state().stepIndex;
    if (asset && index >= 0 && index < steps.size()) {
        ProcessDetail::Changes withAsset;
        withAsset.asset = asset;
        steps[index] = steps.at(index).copyWith(withAsset);
    }
    ValueMap rawData = state().rawData;
    for (const auto &[key, value] : process->rawData)
        rawData.insert(key, value);
    return state().copyWith({.process = process,
                             .steps = std::move(steps),
                             .status = status,
                             .rawData = withoutHiddenValues(*process, std::move(rawData)),
                             .asset = std::move(asset)});
}

QList<ValueMap> ProcessFormulaBloc::getProcessMultiTabs(const std::optional<ProcessStep> &step,
                                                        const ValueMap &rawData,
                                                        const MetricsById &elements)
{
    if (!step)
        return {};
    return ProcessStepMultipleService::getStepMultiple(*step, rawData, elements);
}

} // namespace tarvik
