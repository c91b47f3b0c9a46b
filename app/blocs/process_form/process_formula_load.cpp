#include "blocs/process_form/process_formula_load.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_offline.h"
#include "blocs/process_form/process_formula_rebuild.h"
#include "blocs/process_form/process_formula_save.h"
#include "blocs/process_form/process_formula_send.h"
#include "blocs/process_form/process_formula_trees.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/queued_steps.h"
#include "storages/process_boxes.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>

namespace tarvik {

namespace {

// The values of the step actions queued for the process over `values`, each taken as the queued
// saves are: only where it is later than what the copy holds.
ValueMap withQueuedActionValues(ValueMap values, const QList<ValueMap> &actions)
{
    for (const ValueMap &action : actions) {
        const ValueMap queued = action.value("rawData").toMap();
        values = process_form::keepUnsavedValues(
                values, values, queued, process_form::intsOf(action.value("inputMetriqueIds")));
    }
    return values;
}

} // namespace

using process_form::SendEnding;
using process_form::SendOutcome;
using process_form::sendToServer;

ProcessFormLoad::ProcessFormLoad(ProcessFormContext &form, ProcessFormSaves &saves)
    : ProcessFormArea(form), m_saves(saves)
{
    on(&ProcessFormLoad::onGetProcess);
    on(&ProcessFormLoad::onResetProcess);
}

ProcessFormLoad::~ProcessFormLoad()
{
    for (const QMetaObject::Connection &c : std::as_const(m_queueWatch))
        QObject::disconnect(c);
}

void ProcessFormLoad::followQueues()
{
    for (const QMetaObject::Connection &c : std::as_const(m_queueWatch))
        QObject::disconnect(c);
    m_queueWatch.clear();
    try {
        for (const char *name : offline::processWorkBoxes()) {
            Box &box = boxStore().box(QString::fromLatin1(name), BoxKind::untyped());
            m_queueWatch.append(box.watch({}, &m_form.holder(), [this](const BoxEvent &) {
                m_counted.reset();
                recountLater();
            }));
        }
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "The queues of the work kept on the device cannot be followed:"
                           << e.what();
    }
}

bool ProcessFormLoad::workOnDevice(const ProcessFormulaState &next)
{
    if (!next.process)
        return false;
    // A count is kept only while the queues are followed: boxes opened anew end the watch.
    const bool followed = !m_queueWatch.isEmpty()
            && std::all_of(m_queueWatch.cbegin(), m_queueWatch.cend(),
                           [](const QMetaObject::Connection &c) { return bool(c); });
    if (!followed) {
        followQueues();
        m_counted.reset();
    }
    if (m_counted && m_counted->first == next.process->id)
        return m_counted->second;
    bool kept = false;
    try {
        kept = offline::hasWorkOnDevice(*next.process);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "The work kept on the device for process" << next.process->id
                           << "cannot be read:" << e.what();
    }
    m_counted = {next.process->id, kept};
    return kept;
}

void ProcessFormLoad::recountLater()
{
    if (m_recountQueued)
        return;
    m_recountQueued = true;
    // A queue written outside any handler (the replay's) is said by a publication of its own;
    // one written by a handler is in the handler's next publication already.
    QMetaObject::invokeMethod(
            &m_form.holder(),
            [this] {
                m_recountQueued = false;
                if (state().process && workOnDevice(state()) != state().workOnDevice)
                    emitState(state());
            },
            Qt::QueuedConnection);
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
    ProcessBox &stored = boxes().processes;
    const SendOutcome<std::optional<Process>> sent = co_await sendToServer(
            processRepository().getProcessById(processId),
            [&event, &stored](std::optional<Process> answer) {
                if (!answer)
                    return answer;
                Process::Changes withPage;
                withPage.pageId = event.pageId ? event.pageId : answer->pageId;
                // While step actions of the process wait on the device, the server's copy has the
                // step before them: the device's step shows, and stays stored.
                Process process = offline::keepingQueuedSteps(stored, answer->copyWith(withPage));
                stored.add(process);
                return std::optional<Process>(std::move(process));
            });
    if (sent.ending == SendEnding::refused) {
        qCWarning(lcLogicProcess).noquote()
                << "Process" << processId << "not loaded:" << sent.reason;
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    if (sent.ending == SendEnding::unreadable) {
        // An answer that cannot be read as a process: the form says so instead of loading on.
        qCWarning(lcLogicProcess).noquote() << "Process" << processId << "not read:" << sent.reason;
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    const bool fromDevice = sent.ending == SendEnding::unreachable;
    std::optional<Process> process
            = fromDevice ? boxes().processes.get(MapKey(processId)) : sent.answer;
    if (!process) {
        // Neither the server nor the store has it: say so rather than stay at the loading state.
        qCWarning(lcLogicProcess) << "Process" << processId
                                  << "is neither on the server nor stored";
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }

    m_saves.showsDeviceCopy(processId, fromDevice);

    // The values sent with the step actions still queued show over the copy too.
    if (const QList<ValueMap> actions = offline::queuedStepActions(*process); !actions.isEmpty()) {
        Process::Changes withActions;
        withActions.rawData = withQueuedActionValues(process->rawData, actions);
        process = process->copyWith(withActions);
    }
    {
        Process::Changes withSigned;
        withSigned.signatures = offline::withQueuedSignatures(
                boxes().users, process->signatures.value_or(SignatureGroups()), *process);
        process = process->copyWith(withSigned);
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
        s = co_await process_form::updateState(m_form, *process, StatusEnum::success);
    } catch (const std::exception &e) {
        // A step history that cannot be read: the form says so rather than stay empty.
        qCWarning(lcLogicProcess) << "Process" << processId << "not shown:" << e.what();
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
    // The store may have been opened anew since the last process.
    followQueues();
    m_counted.reset();
    QList<ValueMap> tabs
            = process_form::getProcessMultiTabs(boxes().tabs(), s.step, s.rawData, s.groupMetrics);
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
