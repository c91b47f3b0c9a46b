#include "blocs/process_form/process_formula_load.h"

#include "blocs/process_form/process_formula_offline.h"
#include "blocs/process_form/process_formula_rebuild.h"
#include "blocs/process_form/process_formula_save.h"
#include "blocs/process_form/process_formula_trees.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/process_boxes.h"

namespace tarvik {

ProcessFormLoad::ProcessFormLoad(ProcessFormContext &form, ProcessFormSaves &saves)
    : ProcessFormArea(form), m_saves(saves)
{
    on(&ProcessFormLoad::onGetProcess);
    on(&ProcessFormLoad::onResetProcess);
}

QCoro::Task<void> ProcessFormLoad::onGetProcess(const ProcessGetOneEvent &event)
{
    m_saves.flushPendingSaves();
    // Nothing of the previous process survives, but the tab chosen stays.
    const std::optional<ProviderService> tab = state().tab;
    ProcessFormulaState fresh;
    fresh.pageId = event.pageId;
    fresh.stepIndex = 1;
    fresh.tab = tab;
    emitState(std::move(fresh));

    const qint64 processId = event.processId;
    {
        // A save of the process under way (sent as the form left it, or before a reload) is
        // answered first, so that the form shows the values it sent.
        AsyncLock::Awaiter waitTurn = m_saves.saveTurn(processId);
        const AsyncLock::Guard turn = co_await waitTurn;
    }
    std::optional<Process> process;
    bool fromDevice = false;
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
        fromDevice = true;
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

    m_saves.showsDeviceCopy(processId, fromDevice);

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
        s = co_await process_form::updateState(m_form, *process, StatusEnum::success);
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
    QList<ValueMap> tabs = process_form::getProcessMultiTabs(s.step, s.rawData, s.groupMetrics);
    QMap<qint64, QList<Metric>> stepMetrics = getStepMetrics(process->processSteps, s.groupMetrics);
    emitState(s.copyWith({.stepMetrics = std::move(stepMetrics), .tabs = std::move(tabs)}));
    add(ProcessRiskGetEvent{process->id});
}

QCoro::Task<void> ProcessFormLoad::onResetProcess(const ProcessResetEvent &)
{
    m_saves.flushPendingSaves();
    emitState(ProcessFormulaState{});
    co_return;
}

} // namespace tarvik
