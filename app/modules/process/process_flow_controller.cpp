/*
 * Turns the statuses published by the form engine into list updates, navigation, notices and step
 * PDFs. Requests go to the engine as events; the outcome comes back through the watch set up in
 * the constructor, and onStatus() combines it with the engine's state to choose what follows. A
 * step PDF takes an asynchronous detour: a detached download ends in showPdf, and the view must
 * then call stepPdfClosed() with the same finished flag, because that call is what closes the
 * screen of a finished process.
 */
#include "modules/process/process_flow_controller.h"
#include "modules/process/process_log.h"

#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_selector.h"
#include "blocs/process_form/process_screen_result.h"
#include "blocs/process_list/process_bloc.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/translation_service.h"
#include "core/watch.h"

#include <QFileInfo>

namespace tarvik {

TARVIK_DEFINE_LOG(lcUiProcess, ui, process)

ProcessFlowController::ProcessFlowController(ProcessFlowParts parts,
                                             ProcessScreenArguments arguments, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_arguments(std::move(arguments))
{
    // The selector narrows the watched state to its status; onStatus() reads the other fields from
    // the engine itself.
    watch(
            m_parts.engine, this, [](const ProcessFormulaState &s) { return s.status; },
            [this](StatusEnum, StatusEnum now) { onStatus(now); });
}

void ProcessFlowController::leave()
{
    // The new rows of the routine tables go with the screen.
    m_parts.routines.add(GammeClearAllRowEvent{});
    Navigator &navigator = m_parts.navigator;
    if (navigator.canPop()) {
        qCDebug(lcUiProcess) << "Back: the engine saves the process and closes the screen";
        // The navigator is not popped here: closing is left to the engine, together with the save.
        m_parts.engine.add(ProcessNavigateEvent{});
        return;
    }
    // Nothing to return to: the menu's first entry, as a fresh start.
    const std::optional<DrawerItem> first = readFirstMenuItem(m_parts.menu);
    if (!first) {
        qCDebug(lcUiProcess) << "Back: nothing to return to and no menu entry";
        return;
    }
    const QString key = first->key;
    qCDebug(lcUiProcess) << "Back: the menu's first entry" << key;
    // An entry without a route opens "/". The navigation carries only the route and its arguments,
    // so the drawer is told the entry's key separately.
    navigator.pushAndRemoveAll(first->route.value_or(QStringLiteral("/")), Value(first->arguments));
    m_parts.drawer.add(DrawerChangeEvent{key});
}

void ProcessFlowController::changeStep(int index)
{
    qCDebug(lcUiProcess) << "Step" << index << "chosen";
    m_parts.engine.add(ProcessStepChangeEvent{index});
}

void ProcessFlowController::openFirstOpenStep()
{
    const ProcessFormulaState &state = m_parts.engine.state();
    const int opening = openingStepIndex(state.steps);
    // A negative index means there is no step to open, and the step already shown needs no event.
    // With step 2 showing, an opening index of -1 or 2 sends nothing, while 3 asks for step 3.
    if (opening >= 0 && opening != state.stepIndex) {
        qCDebug(lcUiProcess) << "Opens on step" << opening;
        m_parts.engine.add(ProcessStepChangeEvent{opening});
    }
}

void ProcessFlowController::putInLists(QList<Process> processes)
{
    if (!processes.isEmpty()) {
        qCDebug(lcUiProcess) << "The lists hear of" << processes.size() << "processes";
        m_parts.processes.add(ProcessPutEvent{std::move(processes)});
    }
}

void ProcessFlowController::openCreatedChild()
{
    const ProcessFormulaState &state = m_parts.engine.state();
    if (!state.subProcessId)
        return;
    const qint64 childId = *state.subProcessId;
    // The state gives only the child's id; the process itself comes from the copies held for the
    // lists.
    const std::optional<Process> child = selectStoredProcess(m_parts.processes, childId);
    if (child)
        putInLists({*child});
    // The readings that called for the child are linked to it even when it cannot be opened.
    m_parts.capture.add(ActivityCaptureSurveysLinkProcessEvent{childId});
    if (!child) {
        qCWarning(lcUiProcess) << "Created child process" << childId
                               << "not on the device: not opened";
        return;
    }
    const ProcessScreenArguments opened = createdChildArguments(
            state, childId, sessionCompanyId(m_parts.authentication.state()));
    qCDebug(lcUiProcess) << "Opens the created child" << childId;
    // Replaces the current screen instead of opening above it, so the child takes this screen's
    // place in the stack.
    m_parts.navigator.replace(QString::fromLatin1(kProcessScreenRoute), opened.toValue());
}

// Works in a fixed order for a completed action: the lists are told first, then the destination is
// chosen, then a step PDF is looked for, and the screen closes last. The remaining statuses each
// have a short branch of their own.
void ProcessFlowController::onStatus(StatusEnum status)
{
    ProcessFormulaBloc &engine = m_parts.engine;
    const ProcessFormulaState &state = engine.state();
    const std::optional<ProcessDetail> detail = selectProcessDetail(state);
    // A missing detail and an unset isValid both count as not validated.
    const bool validated = detail && detail->isValid.value_or(false);
    if (status == StatusEnum::signed_ || status == StatusEnum::forwarded
        || status == StatusEnum::notified || status == StatusEnum::closeProcess) {
        if (state.process)
            putInLists({*state.process});
        // Set only by closeProcess or by validating the last step; it decides whether the screen
        // closes, at once or after the PDF.
        bool finished = false;
        if (status == StatusEnum::closeProcess) {
            finished = true;
        } else if (state.tab) {
            // A tab of a multi-tab step was signed: the step goes on.
        } else if (m_arguments.validateStep && *m_arguments.validateStep == state.stepIndex) {
            // This screen was opened to complete one particular step, and that step is now done.
            // Coming from the log takes precedence over a known parent; with neither a log origin
            // nor a parent on the device, the screen stays where it is.
            if (m_arguments.fromPage == u"log") {
                qCDebug(lcUiProcess) << "Step" << state.stepIndex << "done: back to the log";
                m_parts.navigator.pop();
            } else if (m_arguments.parentId
                       && selectStoredProcess(m_parts.processes, *m_arguments.parentId)) {
                ProcessScreenArguments parent;
                parent.pageId = state.pageId;
                parent.processId = *m_arguments.parentId;
                parent.companyId = sessionCompanyId(m_parts.authentication.state());
                qCDebug(lcUiProcess) << "Step" << state.stepIndex << "done: back to the parent"
                                     << parent.processId;
                m_parts.navigator.replace(QString::fromLatin1(kProcessScreenRoute),
                                          parent.toValue());
            }
            // Leaves before the code below, so completing the requested step neither moves on to
            // the next one nor fetches a PDF.
            return;
        } else if (validated && state.stepIndex == state.steps.size() - 1) {
            // Step indexes start at 0: with 4 steps, validating step 3 finishes the process, while
            // validating step 1 asks for step 2.
            finished = true;
        } else if (validated) {
            qCDebug(lcUiProcess) << "Step" << state.stepIndex << "validated: the next one";
            engine.add(ProcessStepChangeEvent{state.stepIndex + 1});
        }
        // A PDF comes before closing: the finished flag travels with it and the pop waits for
        // stepPdfClosed(). Popping here as well would remove the screen that has to show it.
        if (const std::optional<Asset> pdf = getAssetPdf(state.steps, state.stepIndex)) {
            generatePdf(*pdf, finished);
            return;
        }
        if (finished && state.process) {
            qCDebug(lcUiProcess) << "Process" << state.process->id << "finished: closes";
            // The result carries the process id back to whoever opened the screen.
            m_parts.navigator.pop(processScreenResult(state.process->id));
        }
        return;
    }
    if (status == StatusEnum::created) {
        openCreatedChild();
        return;
    }
    if (status == StatusEnum::assigned) {
        putInLists(state.assignedProcesses);
        return;
    }
    if (status == StatusEnum::returned) {
        // A returned step never finishes the process, so the flag is false and closing its PDF
        // leaves the screen open.
        if (const std::optional<Asset> pdf = getAssetPdf(state.steps, state.stepIndex))
            generatePdf(*pdf, false);
        return;
    }
    // Only an error holding a non-empty list is shown from here; an error of another shape emits
    // nothing.
    if (status == StatusEnum::error && state.errors && state.errors->isList()
        && !state.errors->toList().isEmpty()) {
        QStringList messages;
        for (const Value &e : state.errors->toList())
            messages.append(e.textForm());
        qCDebug(lcUiProcess) << "Step action refused with" << messages.size() << "messages";
        Q_EMIT showMessages(messages);
    }
}

void ProcessFlowController::generatePdf(const Asset &asset, bool finished)
{
    qCDebug(lcUiProcess) << "Fetches the step PDF" << (finished ? "(then closes)" : "");
    Q_EMIT showNotice(uiText(u"Le PDF de l'étape est en préparation…"), NoticeKind::Success);
    // Not awaited, so the caller goes on at once. The coroutine gets a guarded pointer and its own
    // copy of the asset, as neither the controller nor the caller's reference is sure to last
    // until the download ends.
    startDetached(fetchStepPdf(QPointer<ProcessFlowController>(this), asset, finished), "step PDF");
}

// Static, so that no implicit `this` is used after the wait. Self is dereferenced before the first
// suspension and again only after it has been tested.
QCoro::Task<void> ProcessFlowController::fetchStepPdf(QPointer<ProcessFlowController> self,
                                                      Asset asset, bool finished)
{
    // Kept here: the fetch may outlive the screen.
    const std::function<QCoro::Task<QString>(QString)> download = self->m_parts.download;
    // Stays empty when there is no download function or when it throws, so both cases reach the
    // same error notice below.
    QString local;
    if (download) {
        try {
            QString address = asset.path.value_or(QString());
            local = co_await download(std::move(address));
        } catch (const std::exception &e) {
            qCWarning(lcUiProcess) << "Step PDF not downloaded:" << e.what();
        }
    } else {
        qCWarning(lcUiProcess) << "No file downloads: the step PDF cannot show";
    }
    // The controller may have been destroyed during the download; nobody is left to notify then,
    // and the fetch ends silently.
    if (!self)
        co_return;
    // A failed download names no file of this machine.
    if (local.isEmpty() || !QFileInfo(local).isFile()) {
        Q_EMIT self->showNotice(uiText(u"Le PDF de l'étape n'a pas pu être affiché."),
                                NoticeKind::Error);
        co_return;
    }
    Q_EMIT self->showNotice(uiText(u"Le PDF de l'étape est prêt."), NoticeKind::Success);
    // The flag is handed on unchanged for the view to give back on closing.
    Q_EMIT self->showPdf(asset.nom, local, finished);
}

void ProcessFlowController::stepPdfClosed(bool finished)
{
    if (!finished)
        return;
    // Read from the engine again at closing time, as the PDF carries no process; without one, the
    // screen is not popped.
    const std::optional<Process> &process = m_parts.engine.state().process;
    if (process) {
        qCDebug(lcUiProcess) << "Process" << process->id << "finished: closes";
        m_parts.navigator.pop(processScreenResult(process->id));
    }
}

} // namespace tarvik
