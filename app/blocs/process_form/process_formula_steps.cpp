/*
 * Moves the process form between steps and runs its buttons. A button's configured option is
 * turned by stepTarget into a step order, a negative special target or nothing; with nothing the
 * form just stamps the action and may produce a document, otherwise the values go to the server as
 * a save or through moveToStep. Requests that send values first take the process's save turn, so
 * they do not overlap a save under way. The handlers are coroutines and the form may open another
 * process while they wait, so they remember the process id at the start and compare it before
 * publishing a result.
 */
#include "blocs/process_form/process_formula_steps.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_offline.h"
#include "blocs/process_form/process_formula_pdf.h"
#include "blocs/process_form/process_formula_rebuild.h"
#include "blocs/process_form/process_formula_save.h"
#include "blocs/process_form/process_formula_trees.h"
#include "blocs/process_form/process_screen_result.h"
#include "config/api_client.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/queued_steps.h"
#include "storages/process_boxes.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace tarvik {

namespace {

constexpr qint64 kForwardButtonType = 2;
// Stands in for a missing button type. It has the same number as kSaveAndLeave, but one is a type
// and the other a target, and the two are not compared with each other.
constexpr qint64 kCustomActionType = -1;
// The negative targets are commands, not step orders: stepTarget passes them through without
// looking for a step.
constexpr qint64 kSaveAndLeave = -1;
constexpr qint64 kCloseProcess = -2;

// The first button of the shown step whose configuration marks it as the forward button.
std::optional<Metric> forwardButton(const ProcessFormulaState &s)
{
    if (!s.step)
        return std::nullopt;
    // A step without buttons gives an empty list here, so the result is none, as it is without a
    // shown step.
    for (const Metric &m : s.actionMetrics.value(s.step->id)) {
        if (m.config && m.config->type == kForwardButtonType)
            return m;
    }
    return std::nullopt;
}

// When the action ran, under the action element's id.
void stampAction(ValueMap &values, qint64 elementId, qint64 nowMs)
{
    // The key is the id written as text, so element 12 is stored under "12". keepStamp and the
    // code that reads the stamp back build the key the same way; a numeric key would not be the
    // one they look up.
    values.insert(MapKey(QString::number(elementId)), Value(nowMs));
}

// The body's value map is the form's own: the stamp it got stays in the form's values unless
// the answer brings its own.
void keepStamp(ProcessFormulaState &s, const std::optional<qint64> &elementId, const Value &stamp,
               const std::optional<Process> &answer)
{
    // A null stamp means that the body carried none for this element; inserting it would overwrite
    // an earlier value with null.
    if (!elementId || stamp.isNull())
        return;
    const MapKey key(QString::number(*elementId));
    if (!answer || !answer->rawData.contains(key))
        s.rawData.insert(key, stamp);
}

std::optional<qint64> shownProcessId(const ProcessFormulaState &s)
{
    return s.process ? std::optional<qint64>(s.process->id) : std::nullopt;
}

// Whether the form left the process a step action ran on while it waited: its outcome then
// belongs to no form shown (the server has it all the same).
bool leftMeanwhile(const ProcessFormulaState &s, const std::optional<qint64> &actedOn)
{
    // Compares ids, so two empty ones also count as the same form. For an action on process 7, a
    // form now showing 9 or no process has left it.
    if (shownProcessId(s) == actedOn)
        return false;
    qCWarning(lcLogicProcess) << "The step action of process" << actedOn.value_or(-1)
                              << "ended after the form left it";
    return true;
}

// The server's copy is the one the screen's opener reads from the box.
void keepServersCopy(ProcessBox &processes, const std::optional<Process> &answer)
{
    if (!answer)
        return;
    // A failed write is logged and goes no further: the server has already accepted the action,
    // and an exception here would make the callers report it as not taken.
    try {
        processes.put(MapKey(answer->id), *answer);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "The server's copy of process" << answer->id
                           << "is not kept on the device:" << e.what();
    }
}

// A save's answer has the server's step: while step actions of the process wait on the device,
// the stored copy keeps the device's.
void keepSavedCopy(ProcessBox &processes, const std::optional<Process> &answer)
{
    if (answer)
        keepServersCopy(processes, offline::keepingQueuedSteps(processes, *answer));
}

// The route result of a closed form: the id of the process the server gave back.
Value processResult(const std::optional<Process> &answer)
{
    return answer ? processScreenResult(answer->id) : Value();
}

} // namespace

ProcessFormSteps::ProcessFormSteps(ProcessFormContext &form, ProcessFormDocuments &documents,
                                   ProcessFormSaves &saves)
    : ProcessFormArea(form), m_documents(documents), m_saves(saves)
{
    on(&ProcessFormSteps::onChangeStepIndex);
    on(&ProcessFormSteps::onNavigateStepProcess);
    on(&ProcessFormSteps::onAction);
    on(&ProcessFormSteps::onNavigate);
    on(&ProcessFormSteps::onMultipleStepChange);
    on(&ProcessFormSteps::onChangeStepValidated);
    on(&ProcessFormSteps::onRunActions);
}

// Turns a configured step id into that step's order, which is what the server request and the
// index arithmetic in moveToStep work with. If the visible step with id 41 has order 3, the option
// 41 gives 3. An id that no visible step has gives none, and the callers then treat the button as
// one that does not move.
std::optional<qint64> ProcessFormSteps::stepTarget(const Value &option) const
{
    // Step ids are numbers: a text never names a step.
    if (!option.isInt())
        return std::nullopt;
    const qint64 target = option.toInt();
    if (target == kSaveAndLeave || target == kCloseProcess)
        return target;
    for (const ProcessDetail &d : state().steps) {
        if (d.etape && d.etape->id == target)
            return d.etape->ordre;
    }
    return std::nullopt;
}

// Works on its own copy of the state and publishes nothing; the caller decides whether the result
// may still be shown. When the step cannot or need not change, the state comes back untouched and
// without `status`, so a caller that needs a certain status sets it itself or has it in the state
// already.
QCoro::Task<ProcessFormulaState> ProcessFormSteps::changeStep(ProcessFormulaState s, qint64 index,
                                                              StatusEnum status)
{
    if (index == s.stepIndex)
        co_return s;
    // The index counts from zero within the visible steps: with four of them 0 to 3 are accepted,
    // and -1 or 4 leaves the shown step in place.
    if (index < 0 || index >= s.steps.size()) {
        qCWarning(lcLogicProcess) << "Step" << index << "is not among the" << s.steps.size()
                                  << "visible steps; the shown step stays";
        co_return s;
    }
    const ProcessDetail detail = s.steps.at(index);
    if (!s.process || !detail.etape) {
        qCWarning(lcLogicProcess) << "Step" << index
                                  << "cannot be shown without a process and its step";
        co_return s;
    }
    const qint64 processId = s.process->id;
    const qint64 stepId = detail.etape->id;
    QList<ValueMap> tabs = process_form::getProcessMultiTabs(boxes().tabs(), detail.etape,
                                                             s.rawData, s.groupMetrics);

    // The history is a help, not a condition: without it the step is shown all the same.
    std::optional<ValueList> history;
    try {
        history = co_await processRepository().getProcessStepLogs(processId, stepId);
    } catch (const std::exception &e) {
        qCInfo(lcLogicProcess) << "Step history of process" << processId
                               << "not loaded:" << e.what();
    }

    // Validity comes from the process detail, not from the model step. After a failed request the
    // history is none here, while a loaded but empty one is given as an empty list.
    ProcessStep::Changes shown;
    shown.isValid = detail.isValid;
    shown.logs = std::move(history);
    const QList<ProcessStep> &modelSteps = s.process->processSteps;
    QList<Metric> metrics = getStepElementTree(stepId, modelSteps, s.groupMetrics);
    QList<Metric> previous = getPreviousMetrics(stepId, modelSteps);
    // The validation flags and validator values belong to the step being left, so they start
    // empty; the form's values are carried over unchanged.
    co_return s.copyWith({.stepIndex = index,
                          .status = status,
                          .metrics = std::move(metrics),
                          .previousMetrics = std::move(previous),
                          .step = detail.etape->copyWith(shown),
                          .stepValidated = QMap<qint64, bool>(),
                          .validator = ValueMap(),
                          .tabs = std::move(tabs)});
}

QCoro::Task<void> ProcessFormSteps::onChangeStepIndex(const ProcessStepChangeEvent &event)
{
    const std::optional<qint64> actedOn = shownProcessId(state());
    ProcessFormulaState next = co_await changeStep(state(), event.stepIndex, StatusEnum::success);
    if (leftMeanwhile(state(), actedOn))
        co_return;
    // The copy was taken before the wait for the history. Validity flags that elements reported
    // meanwhile are in the live state, and publishing without them would undo those reports.
    next.validity = state().validity;
    // Needed for the case where changeStep returned the state as it was, with its old status.
    next.status = StatusEnum::success;
    emitState(std::move(next));
}

// Runs the forward button of the shown step. The target comes from the button's configuration or,
// if that has none, from the step's own. Without a target no step request is made and the form
// ends as notified; otherwise the body is built, stamped and sent as a save or a step move.
QCoro::Task<void> ProcessFormSteps::onNavigateStepProcess(const ProcessStepNavigateEvent &)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    const std::optional<qint64> actedOn = shownProcessId(state());

    const std::optional<Metric> button = forwardButton(state());
    const std::optional<qint64> buttonId
            = button ? std::optional<qint64>(button->id) : std::nullopt;
    const ValueMap config = button && button->config && button->config->config
            ? getStepConfig(Value(*button->config->config))
            : ValueMap();
    // The button's own option comes first; the step's is read only when the button has none or
    // there is no forward button.
    Value option = config.value("optionEtapeOrder");
    if (option.isNull() && state().step)
        option = getStepConfig(state().step->config).value("optionEtapeOrder");
    const std::optional<qint64> target = stepTarget(option);

    if (!target) {
        const std::optional<Asset> document
                = co_await m_documents.generatePdf(config, kForwardButtonType);
        if (leftMeanwhile(state(), actedOn))
            co_return;
        // Read again after the document was made, since the form's values may have changed during
        // that wait. The stamp goes into this copy and reaches the form through the rebuilt state.
        std::optional<Process> process = state().process;
        if (buttonId && process)
            stampAction(process->rawData, *buttonId, clock().nowMs());
        emitState(process_form::updateProcessAndSteps(m_form, process, StatusEnum::notified,
                                                      state().stepIndex, document));
        co_return;
    }

    // The step action sends the values: it waits for a save of the process under way.
    ProcessFormulaState asked = state();
    // Declared outside the block so that the turn is held until the handler ends. Inside the block
    // it would be released before the request is sent, and another save could slip in between.
    AsyncLock::Guard turn;
    if (actedOn) {
        AsyncLock::Awaiter waitTurn = m_saves.saveTurn(*actedOn);
        turn = co_await waitTurn;
        // The snapshot was taken before the wait; afterTurn brings it up to date with the save
        // that held the turn, before the body is built from it.
        asked = m_saves.afterTurn(std::move(asked));
    }
    ValueMap body = process_form::saveBody(asked);
    // Stamped in the body itself, before the server's newer values are merged, so the time travels
    // with the request.
    if (buttonId)
        stampAction(body[MapKey(QStringLiteral("rawData"))].map(), *buttonId, clock().nowMs());
    try {
        if (actedOn)
            body = co_await m_saves.withServersNewer(*actedOn, std::move(body));
        if (*target == kSaveAndLeave) {
            // Read back from the merged body, so the form later keeps the value that was really
            // sent rather than a second clock reading.
            const Value stamp = buttonId
                    ? body.value("rawData").toMap().value(MapKey(QString::number(*buttonId)))
                    : Value();
            const std::optional<Process> answer = co_await processRepository().updateProcess(body);
            // Stored before the check for a changed form: the server's answer is worth keeping for
            // this process even when another one is on screen.
            keepSavedCopy(boxes().processes, answer);
            if (leftMeanwhile(state(), actedOn))
                co_return;
            if (Navigator &n = navigator(); n.canPop())
                n.pop(processResult(answer));
            // Reached only once the server has answered. A failed request jumps to the handler
            // below, which changes nothing but the status, so the record of changed inputs stays.
            ProcessFormulaState next = state().copyWith({.inputTypes = QStringList(),
                                                         .inputMetriqueIds = QList<qint64>(),
                                                         .changedMetriques = QList<ValueMap>()});
            // No answer is passed, so the stamp is put into the form's values in any case.
            keepStamp(next, buttonId, stamp, std::nullopt);
            emitState(std::move(next));
            co_return;
        }
        body.insert("etapeOrdre", *target);
        // Null when the step has no forward button and the target came from the step's
        // configuration.
        body.insert("actionId", buttonId ? Value(*buttonId) : Value());
        co_await moveToStep(std::move(body), *target, config, kForwardButtonType, buttonId);
    } catch (const std::exception &e) {
        qCWarning(lcLogicProcess) << "The step action was not taken:" << e.what();
        if (!leftMeanwhile(state(), actedOn))
            emitState(state().copyWith({.status = StatusEnum::error}));
    }
}

// Runs any button of the form by the same route as onNavigateStepProcess, but with the target
// under "navigateStep" and the stamp under the pressed element. A forward button is handed to that
// handler as a new event, which looks the button up again by itself.
QCoro::Task<void> ProcessFormSteps::onAction(const ProcessActionEvent &event)
{
    const Metric element = event.action;
    if (element.config && element.config->type == kForwardButtonType) {
        add(ProcessStepNavigateEvent{});
        co_return;
    }
    emitState(state().copyWith({.status = StatusEnum::loading}));
    const std::optional<qint64> actedOn = shownProcessId(state());

    const std::optional<ValueMap> config
            = element.config ? element.config->config : std::optional<ValueMap>();
    // An element without a configuration or without a type counts as a custom action; the type is
    // used further on for the document.
    const qint64 type
            = element.config ? element.config->type.value_or(kCustomActionType) : kCustomActionType;
    try {
        // Without a configuration the option is a null value, which stepTarget answers with none,
        // so the button only stamps its time.
        const std::optional<qint64> target
                = stepTarget(config ? config->value("navigateStep") : Value());
        if (!target) {
            std::optional<Asset> document;
            // An element with no configuration has nothing to make a document from, so none is
            // asked for.
            if (config)
                document = co_await m_documents.generatePdf(*config, type);
            if (leftMeanwhile(state(), actedOn))
                co_return;
            std::optional<Process> process = state().process;
            if (process)
                stampAction(process->rawData, element.id, clock().nowMs());
            emitState(process_form::updateProcessAndSteps(m_form, process, StatusEnum::notified,
                                                          state().stepIndex, document));
            co_return;
        }

        // The action sends the values: it waits for a save of the process under way.
        ProcessFormulaState asked = state();
        // Lives until the end of the try block, which covers the save or the whole step move, and
        // is released before an error is handled.
        AsyncLock::Guard turn;
        if (actedOn) {
            AsyncLock::Awaiter waitTurn = m_saves.saveTurn(*actedOn);
            turn = co_await waitTurn;
            asked = m_saves.afterTurn(std::move(asked));
        }
        ValueMap body = process_form::saveBody(asked);
        stampAction(body[MapKey(QStringLiteral("rawData"))].map(), element.id, clock().nowMs());
        if (actedOn)
            body = co_await m_saves.withServersNewer(*actedOn, std::move(body));
        if (*target == kSaveAndLeave) {
            const Value stamp
                    = body.value("rawData").toMap().value(MapKey(QString::number(element.id)));
            const std::optional<Process> answer = co_await processRepository().updateProcess(body);
            keepSavedCopy(boxes().processes, answer);
            if (leftMeanwhile(state(), actedOn))
                co_return;
            ProcessFormulaState next = state().copyWith({.inputTypes = QStringList(),
                                                         .inputMetriqueIds = QList<qint64>(),
                                                         .changedMetriques = QList<ValueMap>()});
            keepStamp(next, element.id, stamp, std::nullopt);
            emitState(std::move(next));
            if (Navigator &n = navigator(); n.canPop())
                n.pop(processResult(answer));
            co_return;
        }
        body.insert("etapeOrdre", *target);
        co_await moveToStep(std::move(body), *target, config, type, element.id);
    } catch (const std::exception &e) {
        qCWarning(lcLogicProcess) << "The action of element" << element.id
                                  << "was not taken:" << e.what();
        if (!leftMeanwhile(state(), actedOn))
            emitState(state().copyWith({.status = StatusEnum::error}));
    }
}

// Sends the step change and shows its outcome. Both callers deal with kSaveAndLeave themselves, so
// the target is a step order or kCloseProcess. They also hold the save turn during this call, and
// errors of the request pass through to their handlers.
QCoro::Task<void> ProcessFormSteps::moveToStep(ValueMap body, qint64 target,
                                               std::optional<ValueMap> config, qint64 type,
                                               std::optional<qint64> stampedElement)
{
    // Read first, because the body is moved into the request below and cannot be read after that.
    const Value stamp = stampedElement
            ? body.value("rawData").toMap().value(MapKey(QString::number(*stampedElement)))
            : Value();
    const std::optional<qint64> actedOn = shownProcessId(state());
    // Orders count from one and the index from zero, so the shown step's order is taken as index +
    // 1. At index 1 a target of 3 is greater than 2 and goes forward, while 2 or 1 is a return.
    // kCloseProcess is -2, so it takes the return request too.
    const bool forward = target > state().stepIndex + 1;
    std::optional<Process> answer;
    if (forward)
        answer = co_await processRepository().forwardStepProcess(std::move(body));
    else
        answer = co_await processRepository().returnStepProcess(std::move(body));
    // After a step move the server's step is the right one, so the answer is stored as it is,
    // without the queued steps that keepSavedCopy puts back.
    keepServersCopy(boxes().processes, answer);
    if (leftMeanwhile(state(), actedOn))
        co_return;
    std::optional<Asset> document;
    if (config)
        document = co_await m_documents.generatePdf(*config, type);
    // Making the document is another wait, so the form is checked again before its state is
    // rebuilt from the answer.
    if (leftMeanwhile(state(), actedOn))
        co_return;
    const StatusEnum status = forward ? StatusEnum::forwarded : StatusEnum::returned;
    ProcessFormulaState next = process_form::updateProcessAndSteps(m_form, answer, status,
                                                                   state().stepIndex, document);
    keepStamp(next, stampedElement, stamp, answer);

    if (forward) {
        // A target beyond the visible steps (hidden steps or gaps in the orders before it)
        // shows the last visible step.
        const qint64 index = std::min<qint64>(target - 2, next.steps.size() - 1);
        ProcessFormulaState shown = co_await changeStep(std::move(next), index, status);
        if (!leftMeanwhile(state(), actedOn))
            emitState(std::move(shown));
        co_return;
    }
    // A closed process has no step to go to. Its target must be caught before the index is worked
    // out, since -2 would give -3.
    if (target == kCloseProcess) {
        emitState(next.copyWith({.status = StatusEnum::closeProcess,
                                 .inputTypes = QStringList(),
                                 .inputMetriqueIds = QList<qint64>(),
                                 .changedMetriques = QList<ValueMap>()}));
        co_return;
    }
    // The order becomes an index: a return to order 2 shows index 1.
    ProcessFormulaState shown = co_await changeStep(std::move(next), target - 1, status);
    if (leftMeanwhile(state(), actedOn))
        co_return;
    shown.rawData = answer ? answer->rawData : ValueMap();
    emitState(std::move(shown));
}

// Saves the process and leaves the form. On success the answer is stored and the screen closes
// with the process id; on failure the screen closes all the same, and the body is queued for later
// with a local copy of the process.
QCoro::Task<void> ProcessFormSteps::onNavigate(const ProcessNavigateEvent &)
{
    const std::optional<qint64> actedOn = shownProcessId(state());
    // Taken before the loading status is published, so the snapshot keeps the status the form had
    // until then.
    ProcessFormulaState asked = state();
    emitState(state().copyWith({.status = StatusEnum::loading}));
    AsyncLock::Guard turn;
    if (actedOn) {
        AsyncLock::Awaiter waitTurn = m_saves.saveTurn(*actedOn);
        turn = co_await waitTurn;
        asked = m_saves.afterTurn(std::move(asked));
    }
    // What stays on the device when the save cannot reach the server.
    ValueMap kept = process_form::saveBody(asked);
    // Kept apart from the form's state, which may belong to another process by the time a failure
    // is handled.
    const std::optional<Process> sentProcess = asked.process;
    const ValueMap sentValues = asked.rawData;

    std::exception_ptr failure;
    try {
        // The merge works on a copy, because `kept` must stay whole for the queue if the request
        // fails.
        ValueMap sent = kept;
        if (actedOn)
            sent = co_await m_saves.withServersNewer(*actedOn, std::move(sent));
        const std::optional<Process> answer
                = co_await processRepository().updateProcess(std::move(sent));
        // Treated like a failed request, so the values are queued instead of being taken as saved.
        if (!answer)
            throw std::runtime_error("the server answered the save without the process");
        // Stored before the list reads it back from the id the screen hands it.
        co_await m_saves.storeAnswer(*answer);
        if (Navigator &n = navigator(); n.canPop())
            n.pop(processResult(answer));
        if (leftMeanwhile(state(), actedOn))
            co_return;
        emitState(state().copyWith({.status = StatusEnum::success,
                                    .inputTypes = QStringList(),
                                    .inputMetriqueIds = QList<qint64>(),
                                    .changedMetriques = QList<ValueMap>()}));
        co_return;
    } catch (const std::exception &e) {
        qCWarning(lcLogicProcess)
                << "The process was not saved on leaving the form, kept on the device:" << e.what();
        // C++ does not allow co_await inside a catch block, so the error is only remembered here
        // and the device is written to after it.
        failure = std::current_exception();
    }
    if (Navigator &n = navigator(); n.canPop())
        n.pop();
    // Without a process there is nothing to store under an id, so the error goes on to whoever
    // runs the handler.
    if (!sentProcess)
        std::rethrow_exception(failure);
    // The form may show another process by now: then the copy is the one that was sent.
    const ProcessFormulaState &now = state();
    const bool same = shownProcessId(now) == actedOn;
    Process::Changes withValues;
    withValues.rawData = same ? now.rawData : sentValues;
    const Process local = (same ? *now.process : *sentProcess).copyWith(withValues);
    // Worked out before the body is moved into the queue, as it needs the process id from it.
    const MapKey key(offline::dataKey(kept.value("processId").toInt()));
    try {
        // The queue comes first: if that write fails, the local copy is not written either, and
        // the user is told that the changes were not kept.
        co_await process_form::putQueued(offline::kDataBox, key, std::move(kept));
        co_await boxes().processes.putAwaited(MapKey(local.id), local);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "The process left could not be kept on the device either:"
                           << e.what();
        notify().showSnackBar(uiText(u"Les modifications n'ont pas pu être enregistrées."),
                              NoticeKind::Error);
    }
    // The status is an error even when the device kept everything, because the server did not
    // confirm the save.
    if (!leftMeanwhile(state(), actedOn))
        emitState(state().copyWith({.status = StatusEnum::error}));
}

QCoro::Task<void>
ProcessFormSteps::onMultipleStepChange(const ProcessMultipleStepChangeEvent &event)
{
    // The clear flag travels as forceUpdate: when it is set the tab ends empty, even if the event
    // also brings one.
    emitState(state().copyWith({.tab = event.tab, .forceUpdate = event.clear}));
    co_return;
}

QCoro::Task<void>
ProcessFormSteps::onChangeStepValidated(const ProcessStepValidatedChangeEvent &event)
{
    QMap<qint64, bool> validated = state().stepValidated;
    // A later report for the same element replaces the earlier one. The flags last until
    // changeStep shows another step, which empties them.
    validated.insert(event.elementId, event.validated);
    emitState(state().copyWith({.stepValidated = std::move(validated)}));
    co_return;
}

// Applies the actions to a copy of the open process and stores it on the device; this handler
// sends nothing to the server itself.
QCoro::Task<void> ProcessFormSteps::onRunActions(const RunActionsEvent &event)
{
    if (!state().process) {
        qCWarning(lcLogicProcess)
                << "Pointer actions arrived without an open process; none applied";
        co_return;
    }
    emitState(state().copyWith({.status = StatusEnum::loading}));
    const Process updated = ActionRunner::runOnTheProcess(event.actions, *state().process, clock());
    // The form keeps its values beside the process as well as in it, so both are set; otherwise
    // the screens would go on reading the values from before the actions.
    emitState(state().copyWith(
            {.process = updated, .status = StatusEnum::changed, .rawData = updated.rawData}));
    boxes().processes.put(MapKey(updated.id), updated);
}

} // namespace tarvik
