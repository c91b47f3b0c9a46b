/*
 * Runs the presses of a step's action bar as chains that end in an engine event, a signature
 * request or a message. Forward and custom presses first ask the server through askOptionCheck,
 * and onOptionCheck resumes them once the answer with the same request number shows in the
 * engine's state; validate starts its checks at once. The resumed flows read the engine's current
 * state, run the form checks where the step or option calls for them, then either emit
 * signatureRequested or go through sendToEngine. Two members carry a press across the waits:
 * m_check while the server is asked, m_awaiting while an action's outcome is open.
 */
#include "modules/process/step_footer_controller.h"
#include "modules/process/process_log.h"

#include "blocs/gamme/gamme_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_selector.h"
#include "core/translation_service.h"
#include "core/value_ids.h"
#include "core/watch.h"
#include "models/routine/gamme_value.h"
#include "modules/process/process_screen_rules.h"

namespace tarvik {

namespace {

// Only a real boolean true counts: a text "true" or a number 1 reads as false.
bool isTrueFooterValue(const Value &v)
{
    return v.isBool() && v.toBool();
}

std::optional<qint64> footerStepOrderOf(const Value &v)
{
    return idFromValue(v, IdForm::Int | IdForm::Text);
}

// A missing outer or inner configuration gives an empty map, so callers can look keys up without
// testing for either.
ValueMap customActionConfig(const Metric &action)
{
    return action.config && action.config->config ? *action.config->config : ValueMap();
}

} // namespace

// The engine and the routines are kept as references, so both must outlive the controller.
StepFooterController::StepFooterController(ProcessFormulaBloc &engine, const GammeBloc &routines,
                                           qint64 stepId, StepFormSource form, QObject *parent)
    : QObject(parent), m_engine(engine), m_routines(routines), m_stepId(stepId),
      m_form(std::move(form))
{
    watch(
            m_engine, this, [](const ProcessFormulaState &s) { return s.status; },
            [this](StatusEnum, StatusEnum now) { onStatus(now); });
    watch(
            m_engine, this, [](const ProcessFormulaState &s) { return s.optionCheck; },
            [this](const OptionCheck &, const OptionCheck &now) { onOptionCheck(now); });
}

// The result refers to m_plan, which the next call overwrites, and pressForward takes its element
// from it. With the third step shown, the first validated and the second not, isPreviousStepsValid
// is false, yet hasEarlyValidation can still permit the validation when the step is configured for
// it.
const FooterPlan &StepFooterController::replan(bool offline)
{
    const ProcessFormulaState &state = m_engine.state();
    const bool mayValidate = isPreviousStepsValid(state.step, state.steps)
            || hasEarlyValidation(state.steps, state.stepIndex);
    m_plan = footerPlan(state, {m_stepId, mayValidate, offline});
    return m_plan;
}

// The form is looked up again on each call, so a flow resumed after a server answer gets the form
// of that moment, or null. Callers hold the shared pointer for the length of their flow.
std::shared_ptr<StepFormAccess> StepFooterController::shownForm() const
{
    return m_form ? m_form() : nullptr;
}

// ---- the checks ----

void StepFooterController::askOptionCheck(qint64 elementId, std::optional<Metric> action)
{
    const quint64 request = nextProcessRequest();
    // The pending check is stored before the event is added, so an answer that arrives while add()
    // is still running already finds its request number.
    m_check = PendingCheck{request, std::move(action)};
    qCDebug(lcUiProcess) << "Asks the server about option" << elementId;
    m_engine.add(ProcessOptionCheckEvent{elementId, request});
}

void StepFooterController::onOptionCheck(const OptionCheck &check)
{
    if (!m_check)
        return;
    // An answer to another request is ignored and the pending one keeps waiting, except when the
    // status has gone back to none.
    if (check.request != m_check->request) {
        // The form started again from its empty state: the answer will never come.
        if (check.status == OptionCheckStatus::none)
            m_check.reset();
        return;
    }
    // Any other status means the check is still undecided, so m_check stays set and further
    // presses stay blocked.
    if (check.status != OptionCheckStatus::allowed && check.status != OptionCheckStatus::refused)
        return;
    // The pending check is emptied before anything runs, so isChecking() is already false when the
    // messages are shown or the action starts. An empty action stands for forward.
    const std::optional<Metric> action = std::exchange(m_check, std::nullopt)->action;
    if (check.status == OptionCheckStatus::refused) {
        qCDebug(lcUiProcess) << "Option" << check.elementId << "refused";
        Q_EMIT showMessages(check.messages);
        return;
    }
    qCDebug(lcUiProcess) << "Option" << check.elementId << "allowed";
    if (action)
        runCustom(*action);
    else
        runForward();
}

// Both callbacks run before this returns, and exactly one of them is called. Without routine data
// the models stay empty and checkRequiredRoutines judges with that.
void StepFooterController::validateWithGamme(const std::shared_ptr<StepFormAccess> &form,
                                             const std::function<void(bool)> &completion,
                                             const std::function<void()> &failure)
{
    const ProcessFormulaState &state = m_engine.state();
    QMap<QString, QList<GammeModeleMetrique>> models;
    if (m_routines.state().data)
        models = *m_routines.state().data;
    const RoutineCheck check = checkRequiredRoutines(currentStepElements(state), state.groupMetrics,
                                                     state.rawData, models);
    if (!check.complete || !form) {
        qCDebug(lcUiProcess) << "A required routine is incomplete or the form is gone";
        failure();
        return;
    }
    // The routine fields are left out of this validation. If only such a field would fail, ok is
    // true here, and the completion passes it on as forceValid, which lets the later full
    // validation go on despite its own failure.
    completion(form->saveAndValidate(check.routineFields).ok);
}

// Publishes the form's values whether or not they are valid. It leaves m_awaiting alone, so a
// status change that follows is not taken for an action's outcome.
void StepFooterController::validateForm(const std::shared_ptr<StepFormAccess> &form)
{
    if (!form)
        return;
    const StepForm::Result result = form->saveAndValidate();
    m_engine.add(ProcessValidatorEvent{result.values});
}

// Validate passes no return step and false; options and custom actions pass the order read from
// "optionEtapeOrder" and true. The form may be null here, and resetBuilderField is then given a
// null pointer.
void StepFooterController::resetSignatureFields(const std::shared_ptr<StepFormAccess> &form,
                                                std::optional<qint64> stepReturn, bool isReturnStep)
{
    const ProcessFormulaState &state = m_engine.state();
    if (!state.step)
        return;
    resetBuilderField(state.step->ordre, selectStepMetrics(state), form ? &form->form() : nullptr,
                      isReturnStep, stepReturn);
}

void StepFooterController::askSignature(const QString &action,
                                        const std::shared_ptr<StepFormAccess> &form,
                                        const ActionSignature &sig,
                                        const std::optional<Metric> &metric)
{
    const ProcessFormulaState &state = m_engine.state();
    FooterSignatureRequest request;
    request.action = action;
    // The request borrows the form and does not keep it alive.
    request.form = form ? &form->form() : nullptr;
    request.signature = sig;
    request.processId = state.process ? state.process->id : -1;
    request.stepId = state.step ? state.step->id : 0;
    request.stepOrder = state.step ? state.step->ordre : 0;
    request.stepMetrics = selectStepMetrics(state);
    request.metric = metric;
    // The engine signs, then runs the action: its outcome is followed as a sent action's. A
    // dialog closed unsigned hands nothing over, so nothing is awaited until the user signs.
    QPointer<StepFooterController> self(this);
    // The dialog may still hold this callback after the controller is destroyed; the guarded
    // pointer is then null and the call does nothing.
    request.onSigned = [self] {
        if (self)
            self->m_awaiting = true;
    };
    qCDebug(lcUiProcess) << "The" << action << "action asks for a signature";
    Q_EMIT signatureRequested(request);
}

void StepFooterController::sendToEngine(const std::function<void()> &send)
{
    // The flag is set before sending, so a status change made during send() is already counted as
    // this action's outcome.
    m_awaiting = true;
    send();
}

void StepFooterController::onStatus(StatusEnum status)
{
    // Loading is only a stage on the way, so the wait goes on. The first other status ends it:
    // after loading then error, the error clears the flag and is reported once.
    if (!m_awaiting || status == StatusEnum::loading)
        return;
    m_awaiting = false;
    if (status != StatusEnum::error)
        return;
    // The steps view lists the server's messages; a refusal without any is said here, so that
    // a step the server refused never looks as if nothing happened.
    const std::optional<Value> &errors = m_engine.state().errors;
    // Only a non-empty list counts as messages; absent errors, an empty list or a value of another
    // kind lead to the notice below.
    if (errors && errors->isList() && !errors->toList().isEmpty())
        return;
    qCDebug(lcUiProcess) << "The action was refused without messages";
    Q_EMIT showNotice(uiText(u"L'action n'a pas abouti : l'étape reste telle qu'elle était."),
                      NoticeKind::Error);
}

// ---- validate ----

void StepFooterController::pressValidate()
{
    const std::shared_ptr<StepFormAccess> form = shownForm();
    const ProcessFormulaState &state = m_engine.state();
    if (!state.step)
        return;
    // On a routine step a complete routine check can overrule the form's own result. When that
    // check fails, validateForm only publishes the values and nothing is signed.
    if (gamme::isStepGamme(currentStepElements(state))) {
        validateWithGamme(
                form, [this, form](bool allValid) { saveAndValidateStep(form, allValid); },
                [this, form] { validateForm(form); });
        return;
    }
    saveAndValidateStep(form, false);
}

void StepFooterController::saveAndValidateStep(const std::shared_ptr<StepFormAccess> &form,
                                               bool forceValid)
{
    if (!form)
        return;
    const StepForm::Result result = form->saveAndValidate();
    if (!result.ok && !forceValid) {
        qCDebug(lcUiProcess) << "Validate: the form holds invalid fields";
        m_engine.add(ProcessValidatorEvent{result.values});
        return;
    }
    // The signature is considered only once the fields have passed or are forced, so the user is
    // not asked to sign a form that is then turned down.
    const ActionSignature sig = validateSignature(currentProcessStep(m_engine.state()));
    if (sig.required) {
        askSignature(QStringLiteral("valid"), form, sig);
        return;
    }
    qCDebug(lcUiProcess) << "Validate: the step is signed";
    // Capturing by reference works because sendToEngine calls the function before it returns. The
    // event takes the values collected above, so the signature fields are cleared only afterwards.
    sendToEngine([&] { m_engine.add(ProcessSignEvent{result.values}); });
    resetSignatureFields(form, std::nullopt, false);
}

// ---- forward ----

void StepFooterController::pressForward()
{
    // A press during a check is dropped, not queued.
    if (m_check || !m_plan.forwardElementId)
        return;
    askOptionCheck(*m_plan.forwardElementId, std::nullopt);
}

void StepFooterController::runForward()
{
    const std::shared_ptr<StepFormAccess> form = shownForm();
    const ProcessFormulaState &state = m_engine.state();
    const ValueMap option = optionConfig(state);
    // With this option the form must pass before the process goes on; without it, forward runs
    // without validating the form.
    if (isTrueFooterValue(option.value("isComplementaryMaterials"))) {
        if (gamme::isStepGamme(currentStepElements(state))) {
            validateWithGamme(
                    form,
                    [this, form](bool allValid) {
                        saveAndValidateAction(form, footer::kForwardType, std::nullopt, allValid);
                    },
                    [this, form] { validateForm(form); });
        } else {
            saveAndValidateAction(form, footer::kForwardType, std::nullopt, false);
        }
        return;
    }
    const ActionSignature sig = buttonSignature(currentProcessStep(state), footer::kForwardType);
    if (sig.required) {
        askSignature(QStringLiteral("foward"), form, sig);
        return;
    }
    // The return order is read before the event is sent, since handling it may change the engine's
    // state. hasReturn tests whether a value is there, not whether it parses: an unreadable one
    // still clears the signature fields, with no order, while an absent one leaves them as they
    // are.
    const std::optional<qint64> stepReturn = footerStepOrderOf(option.value("optionEtapeOrder"));
    const bool hasReturn = !option.value("optionEtapeOrder").isNull();
    qCDebug(lcUiProcess) << "Forward: the process goes on";
    sendToEngine([&] { m_engine.add(ProcessStepNavigateEvent{}); });
    if (hasReturn)
        resetSignatureFields(form, stepReturn, true);
}

// ---- custom actions ----

void StepFooterController::pressCustom(const Metric &action)
{
    if (m_check)
        return;
    // The pending check keeps its own copy of the action, so the caller's object need not last
    // until the server answers.
    askOptionCheck(action.id, action);
}

// Follows the same path as runForward, but takes its settings from the action itself and hands
// that action to the engine or to the signature request.
void StepFooterController::runCustom(const Metric &action)
{
    const std::shared_ptr<StepFormAccess> form = shownForm();
    const ProcessFormulaState &state = m_engine.state();
    const ValueMap config = customActionConfig(action);
    if (isTrueFooterValue(config.value("isComplementaryMaterials"))) {
        if (gamme::isStepGamme(currentStepElements(state))) {
            validateWithGamme(
                    form,
                    [this, form, action](bool allValid) {
                        saveAndValidateAction(form, footer::kCustomType, action, allValid);
                    },
                    [this, form] { validateForm(form); });
        } else {
            saveAndValidateAction(form, footer::kCustomType, action, false);
        }
        return;
    }
    const ActionSignature sig = buttonSignature(currentProcessStep(state), footer::kCustomType);
    if (sig.required) {
        askSignature(QStringLiteral("custom"), form, sig, action);
        return;
    }
    const bool hasReturn = !config.value("optionEtapeOrder").isNull();
    const std::optional<qint64> stepReturn = footerStepOrderOf(config.value("optionEtapeOrder"));
    qCDebug(lcUiProcess) << "Custom action" << action.id << "runs";
    sendToEngine([&] { m_engine.add(ProcessActionEvent{action}); });
    if (hasReturn)
        resetSignatureFields(form, stepReturn, true);
}

// ---- the actions that validate the form first ----

void StepFooterController::saveAndValidateAction(const std::shared_ptr<StepFormAccess> &form,
                                                 qint64 buttonType,
                                                 const std::optional<Metric> &action,
                                                 bool forceValid)
{
    if (!form)
        return;
    const StepForm::Result result = form->saveAndValidate();
    if (!result.ok && !forceValid) {
        qCDebug(lcUiProcess) << "The action's form holds invalid fields";
        m_engine.add(ProcessValidatorEvent{result.values});
        return;
    }
    // A custom type without an action is treated as forward, so the dereferences of the action
    // below happen only when there is one.
    const bool custom = buttonType == footer::kCustomType && action;
    const ActionSignature sig = buttonSignature(currentProcessStep(m_engine.state()), buttonType);
    if (sig.required) {
        askSignature(custom ? QStringLiteral("custom") : QStringLiteral("foward"), form, sig,
                     action);
        return;
    }
    const ValueMap config = custom ? customActionConfig(*action) : optionConfig(m_engine.state());
    sendToEngine([&] {
        if (custom)
            m_engine.add(ProcessActionEvent{*action});
        else
            m_engine.add(ProcessStepNavigateEvent{});
    });
    // Here the signature fields are cleared even without an "optionEtapeOrder", unlike the direct
    // paths in runForward and runCustom, which skip the clearing in that case.
    resetSignatureFields(form, footerStepOrderOf(config.value("optionEtapeOrder")), true);
}

} // namespace tarvik
