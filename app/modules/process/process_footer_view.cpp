#include "modules/process/process_footer_view.h"

#include "blocs/gamme/gamme_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_requests.h"
#include "blocs/process_form/process_formula_selector.h"
#include "components/shared/buttons.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "models/routine/gamme_value.h"
#include "modules/app/shell_cache.h"
#include "modules/process/process_screen_look.h"
#include "modules/process/process_screen_rules.h"
#include "modules/process_form/process_layout.h"
#include "modules/process_form/signature_rules.h"
#include "repositories/process_repository.h"
#include "services/process/form_utils.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// What the bar shows of the engine.
struct FooterSlice
{
    QList<ProcessDetail> steps;
    QMap<qint64, bool> stepValidated;
    StatusEnum status = StatusEnum::unknown;
    std::optional<ProviderService> tab;
    // The rights and the actions read these too.
    std::optional<StepValidity> validity;
    std::optional<Process> process;
    std::optional<ProcessStep> step;
    QMap<qint64, QList<Metric>> actionMetrics;
    ValueMap rawData;

    friend bool operator==(const FooterSlice &, const FooterSlice &) = default;
};

FooterSlice footerSliceOf(const ProcessFormulaState &s)
{
    return {s.steps,   s.stepValidated, s.status,        s.tab,    s.validity,
            s.process, s.step,          s.actionMetrics, s.rawData};
}

bool isTrueValue(const Value &v)
{
    return v.isBool() && v.toBool();
}

std::optional<qint64> stepOrderOf(const Value &v)
{
    if (v.isInt())
        return v.toInt();
    if (v.isText()) {
        bool ok = false;
        const qint64 n = v.toText().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

QWidget *gap(bool column)
{
    const ProcessScreenLook &look = processScreenLook();
    auto *w = new QWidget;
    if (column)
        w->setFixedHeight(look.footerColumnGap);
    else
        w->setFixedWidth(look.footerRowGap);
    return w;
}

} // namespace

ProcessFooterView::ProcessFooterView(ProcessFooterServices services, qint64 stepId,
                                     std::function<ProcessFormView *()> form, bool offline,
                                     QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_stepId(stepId), m_formOf(std::move(form)),
      m_offline(offline)
{
    setObjectName(QStringLiteral("processFooter"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_queueRebuild = oncePerTurn(this, [this] { rebuild(); });
    ProcessFormulaBloc &engine = m_services.form.engine;
    watch(engine, this, &footerSliceOf,
          [this](const FooterSlice &, const FooterSlice &) { m_queueRebuild(); });
    watch(
            engine, this, [](const ProcessFormulaState &s) { return s.status; },
            [this](StatusEnum, StatusEnum now) { onStatus(now); });
    watch(
            m_services.form.authentication, this,
            [](const AuthenticationState &s) { return s.authentication; },
            [this](const auto &, const auto &) { m_queueRebuild(); });
    shell_cache::watch(shell_cache::offlineMode, this, [this] { m_queueRebuild(); });
    rebuild();
}

void ProcessFooterView::setOffline(bool offline)
{
    if (m_offline == offline)
        return;
    m_offline = offline;
    rebuild();
}

void ProcessFooterView::rebuild()
{
    const ProcessFormulaState &state = m_services.form.engine.state();
    const WindowMetrics metrics = Responsive::metricsOf(*this);
    const bool column = footerIsColumn(metrics);
    m_column = column;
    const bool mayValidate = isPreviousStepsValid(state.step, state.steps)
            || hasEarlyValidation(state.steps, state.stepIndex);
    m_plan = footerPlan(state, {m_stepId, mayValidate, m_offline});
    const ProcessScreenLook &look = processScreenLook();
    const std::optional<Authentication> &auth
            = m_services.form.authentication.state().authentication;
    const TranslationService *translations = m_services.form.translations;
    // In a row each view takes its share, never less than the row width: long labels show.
    const int width = BaseButton::kFill;
    QPointer<ProcessFooterView> self(this);

    QList<QWidget *> views;
    m_custom.clear();
    if (m_plan.showCustom) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("footerCustomActions"));
        QBoxLayout *wrap = column ? static_cast<QBoxLayout *>(new QVBoxLayout(box))
                                  : static_cast<QBoxLayout *>(new QHBoxLayout(box));
        wrap->setContentsMargins(0, 0, 0, 0);
        wrap->setSpacing(look.footerColumnGap);
        const bool stepValid = m_plan.stepRecord && m_plan.stepRecord->isValid.value_or(false);
        for (const Metric &action : std::as_const(m_plan.customActions)) {
            if (!isCustomActionShown(action))
                continue;
            const bool permission = !stepValid
                    && footerActionPermission(state, auth, m_plan.stepRecord, footer::kCustomType,
                                              true, action.id);
            auto *button = new ReturnButton({.label = customActionLabel(translations, action),
                                             .height = look.footerButtonHeight,
                                             .disabled = m_offline || !permission,
                                             .onPressed =
                                                     [self, action] {
                                                         if (self)
                                                             self->pressCustom(action);
                                                     },
                                             .hideIcon = true},
                                            box);
            button->setObjectName(QStringLiteral("footerCustom-%1").arg(action.id));
            if (!column)
                button->setMinimumWidth(look.footerRowWidth);
            wrap->addWidget(button);
            m_custom.append(button);
        }
        views.append(box);
    }
    if (m_plan.customGap)
        views.append(gap(column));
    m_forward = nullptr;
    if (m_plan.showForward) {
        const bool permission = footerActionPermission(state, auth, m_plan.stepRecord,
                                                       footer::kForwardType, true);
        auto *button = new ReturnButton({.label = forwardLabel(translations, optionConfig(state)),
                                         .width = width,
                                         .height = look.footerButtonHeight,
                                         .disabled = m_offline || !permission,
                                         .onPressed =
                                                 [self] {
                                                     if (self)
                                                         self->pressForward();
                                                 },
                                         // The kit's cross says "cancel": not what these do.
                                         .hideIcon = true});
        button->setObjectName(QStringLiteral("footerForward"));
        if (!column)
            button->setMinimumWidth(look.footerRowWidth);
        m_forward = button;
        views.append(button);
    }
    if (m_plan.forwardGap)
        views.append(gap(column));
    m_validate = nullptr;
    if (m_plan.showValidate) {
        const bool permission = footerActionPermission(state, auth, m_plan.stepRecord,
                                                       footer::kValidateType, false);
        auto *button = new ValidateButton({.label = validateLabel(translations, m_plan.stepRecord),
                                           .width = width,
                                           .height = look.footerButtonHeight,
                                           .disabled = !permission || m_plan.validateDisabled,
                                           .onPressed = [self] {
                                               if (self)
                                                   self->pressValidate();
                                           }});
        button->setObjectName(QStringLiteral("footerValidate"));
        if (!column)
            button->setMinimumWidth(look.footerRowWidth);
        m_validate = button;
        views.append(button);
    }

    // The old bar may hold the button being pressed: it goes once the press is over.
    if (m_footer) {
        m_footer->hide();
        m_footer->deleteLater();
    }
    m_footer = new ProcessLayoutFooter(views, m_plan.loading, column, this);
    layout()->addWidget(m_footer);
    if (m_plan.loading) {
        m_validate = nullptr;
        m_forward = nullptr;
        m_custom.clear();
    }
}

void ProcessFooterView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_column != footerIsColumn(Responsive::metricsOf(*this)))
        m_queueRebuild();
}

// ---- the checks ----

QCoro::Task<bool> ProcessFooterView::checkOptionValidation(QPointer<ProcessFooterView> self,
                                                           qint64 elementId)
{
    ProcessRepository *processes = self->m_services.processes;
    if (!processes) {
        qCWarning(lcUi) << "No process repository: option" << elementId << "not checked";
        co_return false;
    }
    ValueMap body = optionCheckBody(self->m_services.form.engine.state(), elementId);
    QStringList messages;
    try {
        co_await processes->checkOptionValidation(std::move(body));
        co_return true;
    } catch (const ApiError &e) {
        qCInfo(lcUi) << "Option" << elementId << "not allowed:" << e.what();
        if (e.isSocketError()) {
            messages.append(uiText(u"Une connexion réseau est nécessaire pour cette action."));
        } else if (e.response() && e.response()->data.isMap()) {
            const Value &content = e.response()->data.toMap().value("content");
            if (content.isList()) {
                for (const Value &m : content.toList())
                    messages.append(m.isText() ? m.toText() : m.textForm());
            }
        }
        if (messages.isEmpty())
            messages.append(uiText(u"Le serveur a refusé cette action."));
    }
    if (self)
        self->showAlertDialog(messages);
    co_return false;
}

void ProcessFooterView::showAlertDialog(const QStringList &messages)
{
    if (!m_services.notify)
        return;
    QStringList lines;
    for (const QString &m : messages)
        lines.append(QStringLiteral("• ") + m);
    m_services.notify->showMessageDialog(QString(), lines.join(QStringLiteral("\n")));
}

void ProcessFooterView::validateWithGamme(ProcessFormView *form,
                                          const std::function<void(bool)> &completion,
                                          const std::function<void()> &failure)
{
    const ProcessFormulaState &state = m_services.form.engine.state();
    QMap<QString, QList<GammeModeleMetrique>> models;
    if (m_services.routines && m_services.routines->state().data)
        models = *m_services.routines->state().data;
    const RoutineCheck check = checkRequiredRoutines(currentStepElements(state), state.groupMetrics,
                                                     state.rawData, models);
    if (!check.complete || !form) {
        failure();
        return;
    }
    completion(form->saveAndValidate(check.routineFields).ok);
}

void ProcessFooterView::validateForm(ProcessFormView *form)
{
    if (!form)
        return;
    const StepForm::Result result = form->saveAndValidate();
    m_services.form.engine.add(ProcessValidatorEvent{result.values});
}

void ProcessFooterView::resetSignatureFields(ProcessFormView *form,
                                             std::optional<qint64> stepReturn, bool isReturnStep)
{
    const ProcessFormulaState &state = m_services.form.engine.state();
    if (!state.step)
        return;
    resetBuilderField(state.step->ordre, selectStepMetrics(state), form ? &form->form() : nullptr,
                      isReturnStep, stepReturn);
}

void ProcessFooterView::askSignature(const QString &action, ProcessFormView *form,
                                     const ActionSignature &sig,
                                     const std::optional<Metric> &metric)
{
    const ProcessFormulaState &state = m_services.form.engine.state();
    FooterSignatureRequest request;
    request.action = action;
    request.form = form ? &form->form() : nullptr;
    request.signature = sig;
    request.processId = state.process ? state.process->id : -1;
    request.stepId = state.step ? state.step->id : 0;
    request.stepOrder = state.step ? state.step->ordre : 0;
    request.stepMetrics = selectStepMetrics(state);
    request.metric = metric;
    request.parent = this;
    // The engine signs, then runs the action: its outcome is followed as a sent action's. A
    // dialog closed unsigned hands nothing over, so nothing is awaited until the user signs.
    QPointer<ProcessFooterView> self(this);
    request.onSigned = [self] {
        if (self)
            self->m_awaiting = true;
    };
    if (m_services.openSignature) {
        m_services.openSignature(request);
        return;
    }
    if (!m_pad)
        m_pad = new SignaturePadController(this);
    SignatureContext context = signatureContextOf(m_services.form, this);
    if (!context.notify)
        context.notify = m_services.notify;
    openSignature(request.action, context, *m_pad, request.form, sig.stepPropertyId, sig.camera,
                  sig.commitmentEnabled, request.processId, sig.commitmentText, request.stepId,
                  request.stepOrder, request.stepMetrics, request.metric, request.onSigned);
}

void ProcessFooterView::sendToEngine(const std::function<void()> &send)
{
    m_awaiting = true;
    send();
}

void ProcessFooterView::onStatus(StatusEnum status)
{
    if (!m_awaiting || status == StatusEnum::loading)
        return;
    m_awaiting = false;
    if (status != StatusEnum::error)
        return;
    // The steps view lists the server's messages; a refusal without any is said here, so that
    // a step the server refused never looks as if nothing happened.
    const std::optional<Value> &errors = m_services.form.engine.state().errors;
    if (errors && errors->isList() && !errors->toList().isEmpty())
        return;
    if (m_services.notify)
        m_services.notify->showSnackBar(
                uiText(u"L'action n'a pas abouti : l'étape reste telle qu'elle était."),
                NoticeKind::Error);
}

// ---- validate ----

void ProcessFooterView::pressValidate()
{
    ProcessFormView *form = m_formOf ? m_formOf() : nullptr;
    const ProcessFormulaState &state = m_services.form.engine.state();
    if (!state.step)
        return;
    if (gamme::isStepGamme(currentStepElements(state))) {
        validateWithGamme(
                form, [this, form](bool allValid) { saveAndValidateStep(form, allValid); },
                [this, form] { validateForm(form); });
        return;
    }
    saveAndValidateStep(form, false);
}

void ProcessFooterView::saveAndValidateStep(ProcessFormView *form, bool forceValid)
{
    if (!form)
        return;
    const StepForm::Result result = form->saveAndValidate();
    ProcessFormulaBloc &engine = m_services.form.engine;
    if (!result.ok && !forceValid) {
        engine.add(ProcessValidatorEvent{result.values});
        return;
    }
    const ActionSignature sig = validateSignature(currentProcessStep(engine.state()));
    if (sig.required) {
        askSignature(QStringLiteral("valid"), form, sig);
        return;
    }
    sendToEngine([&] { engine.add(ProcessSignEvent{result.values}); });
    resetSignatureFields(form, std::nullopt, false);
}

// ---- forward ----

void ProcessFooterView::pressForward()
{
    if (m_checking)
        return;
    startDetached(runForward(QPointer<ProcessFooterView>(this)), "step forward");
}

QCoro::Task<void> ProcessFooterView::runForward(QPointer<ProcessFooterView> self)
{
    if (!self->m_plan.forwardElementId)
        co_return;
    self->m_checking = true;
    bool allowed = false;
    try {
        allowed = co_await checkOptionValidation(self, *self->m_plan.forwardElementId);
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "The forward option was not checked:" << e.what();
    }
    if (!self)
        co_return;
    self->m_checking = false;
    if (!allowed)
        co_return;
    ProcessFormView *form = self->m_formOf ? self->m_formOf() : nullptr;
    const ProcessFormulaState &state = self->m_services.form.engine.state();
    const ValueMap option = optionConfig(state);
    if (isTrueValue(option.value("isComplementaryMaterials"))) {
        ProcessFooterView *view = self.data();
        if (gamme::isStepGamme(currentStepElements(state))) {
            view->validateWithGamme(
                    form,
                    [view, form](bool allValid) {
                        view->saveAndValidateAction(form, footer::kForwardType, std::nullopt,
                                                    allValid);
                    },
                    [view, form] { view->validateForm(form); });
        } else {
            view->saveAndValidateAction(form, footer::kForwardType, std::nullopt, false);
        }
        co_return;
    }
    const ActionSignature sig = buttonSignature(currentProcessStep(state), footer::kForwardType);
    if (sig.required) {
        self->askSignature(QStringLiteral("foward"), form, sig);
        co_return;
    }
    const std::optional<qint64> stepReturn = stepOrderOf(option.value("optionEtapeOrder"));
    const bool hasReturn = !option.value("optionEtapeOrder").isNull();
    ProcessFormulaBloc &engine = self->m_services.form.engine;
    self->sendToEngine([&] { engine.add(ProcessStepNavigateEvent{}); });
    if (hasReturn)
        self->resetSignatureFields(form, stepReturn, true);
}

// ---- custom actions ----

void ProcessFooterView::pressCustom(const Metric &action)
{
    if (m_checking)
        return;
    startDetached(runCustom(QPointer<ProcessFooterView>(this), action), "step action");
}

QCoro::Task<void> ProcessFooterView::runCustom(QPointer<ProcessFooterView> self, Metric action)
{
    self->m_checking = true;
    bool allowed = false;
    try {
        allowed = co_await checkOptionValidation(self, action.id);
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "The action of element" << action.id << "was not checked:" << e.what();
    }
    if (!self)
        co_return;
    self->m_checking = false;
    if (!allowed)
        co_return;
    ProcessFormView *form = self->m_formOf ? self->m_formOf() : nullptr;
    const ProcessFormulaState &state = self->m_services.form.engine.state();
    const ValueMap config
            = action.config && action.config->config ? *action.config->config : ValueMap();
    if (isTrueValue(config.value("isComplementaryMaterials"))) {
        ProcessFooterView *view = self.data();
        if (gamme::isStepGamme(currentStepElements(state))) {
            view->validateWithGamme(
                    form,
                    [view, form, action](bool allValid) {
                        view->saveAndValidateAction(form, footer::kCustomType, action, allValid);
                    },
                    [view, form] { view->validateForm(form); });
        } else {
            view->saveAndValidateAction(form, footer::kCustomType, action, false);
        }
        co_return;
    }
    const ActionSignature sig = buttonSignature(currentProcessStep(state), footer::kCustomType);
    if (sig.required) {
        self->askSignature(QStringLiteral("custom"), form, sig, action);
        co_return;
    }
    const bool hasReturn = !config.value("optionEtapeOrder").isNull();
    const std::optional<qint64> stepReturn = stepOrderOf(config.value("optionEtapeOrder"));
    ProcessFormulaBloc &engine = self->m_services.form.engine;
    self->sendToEngine([&] { engine.add(ProcessActionEvent{action}); });
    if (hasReturn)
        self->resetSignatureFields(form, stepReturn, true);
}

// ---- the actions that validate the form first ----

void ProcessFooterView::saveAndValidateAction(ProcessFormView *form, qint64 buttonType,
                                              const std::optional<Metric> &action, bool forceValid)
{
    if (!form)
        return;
    const StepForm::Result result = form->saveAndValidate();
    ProcessFormulaBloc &engine = m_services.form.engine;
    if (!result.ok && !forceValid) {
        engine.add(ProcessValidatorEvent{result.values});
        return;
    }
    const bool custom = buttonType == footer::kCustomType && action;
    const ActionSignature sig = buttonSignature(currentProcessStep(engine.state()), buttonType);
    if (sig.required) {
        askSignature(custom ? QStringLiteral("custom") : QStringLiteral("foward"), form, sig,
                     action);
        return;
    }
    const ValueMap config = custom
            ? (action->config && action->config->config ? *action->config->config : ValueMap())
            : optionConfig(engine.state());
    sendToEngine([&] {
        if (custom)
            engine.add(ProcessActionEvent{*action});
        else
            engine.add(ProcessStepNavigateEvent{});
    });
    resetSignatureFields(form, stepOrderOf(config.value("optionEtapeOrder")), true);
}

} // namespace tarvik
