/*
 * Builds the action bar under a step's form and rebuilds it whenever something it depends on
 * changes. Changes in the engine, the rights or the shell mode queue a rebuild, which asks the
 * flow controller for a fresh plan, creates new buttons from it and replaces the old bar. Presses
 * go back through the view, and the controller answers with messages, notices and signature
 * requests that are shown here. The controller has to exist before the first rebuild, since the
 * plan comes from it. While the engine is loading, a spinner takes the place of the buttons at the
 * same height.
 */
#include "modules/process/process_footer_view.h"

#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/shell/shell_mode_bloc.h"
#include "components/shared/buttons.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/process/process_names.h"
#include "modules/process/process_screen_look.h"
#include "modules/process_form/process_layout.h"
#include "modules/process_form/signature_rules.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// What the bar shows of the engine.
struct FooterSlice
{
    // The fields that rebuild reads, directly or through the plan, the labels and the permission
    // checks.
    QList<ProcessDetail> steps;
    QMap<qint64, bool> stepValidated;
    StatusEnum status = StatusEnum::unknown;
    std::optional<ProviderService> tab;
    // The rights and the actions read these too.
    std::optional<StepValidity> validity;
    std::optional<Process> process;
    std::optional<ProcessStep> step;
    QMap<qint64, QList<Metric>> actionMetrics;
    // Entered values matter to the bar because the permission check receives them.
    ValueMap rawData;

    friend bool operator==(const FooterSlice &, const FooterSlice &) = default;
};

// Fills the slice by position, so the order here must follow the order of its fields; two
// neighbours of the same type could be swapped without a compile error.
FooterSlice footerSliceOf(const ProcessFormulaState &s)
{
    return {s.steps,   s.stepValidated, s.status,        s.tab,    s.validity,
            s.process, s.step,          s.actionMetrics, s.rawData};
}

// The step's form view as the bar's flows reach it.
class ShownStepForm final : public StepFormAccess
{
public:
    explicit ShownStepForm(ProcessFormView &view) : m_view(view) { }

    StepForm &form() override { return m_view.form(); }
    StepForm::Result saveAndValidate(const QStringList &except) override
    {
        return m_view.saveAndValidate(except);
    }

private:
    // A plain reference, not owned. The controller's callback makes a new access from the current
    // view each time, so one must not be kept longer than that view.
    ProcessFormView &m_view;
};

QString validateBlockText(ValidateBlock block)
{
    switch (block) {
    case ValidateBlock::none:
        // Falls through to the empty text, which addReason leaves out.
        break;
    case ValidateBlock::offline:
        return uiText(u"Hors ligne : cette étape se valide avec le réseau.");
    case ValidateBlock::earlierSteps:
        return uiText(u"Validez d'abord les étapes précédentes.");
    case ValidateBlock::tabDone:
        return uiText(u"Cet onglet est déjà validé.");
    case ValidateBlock::incomplete:
        return uiText(u"L'étape n'est pas complète : des éléments restent à remplir ou à valider.");
    }
    return {};
}

// Made without a parent: rebuild passes it on to the new bar with the other views, or deletes it
// with them when the bar stays empty.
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
    : QWidget(parent), m_services(std::move(services)), m_formOf(std::move(form)),
      m_offline(offline)
{
    setObjectName(QStringLiteral("processFooter"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The line under the buttons that tells why some are greyed; it stays hidden until a rebuild
    // finds a reason.
    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("footerReason"));
    m_reason->setWordWrap(true);
    m_reason->hide();
    const ProcessScreenLook &screen = processScreenLook();
    m_reason->setContentsMargins(screen.sidePadding, 0, screen.sidePadding, screen.bannerPadding);
    column->addWidget(m_reason);
    // Set before any watch below, because their callbacks call it.
    m_queueRebuild = oncePerTurn(this, [this] { rebuild(); });
    ProcessFormulaBloc &engine = m_services.form.engine;
    // The callback ignores both slices: rebuild reads the engine's state afresh, so several
    // changes can share one rebuild.
    m_watches.watch(engine, &footerSliceOf,
                    [this](const FooterSlice &, const FooterSlice &) { m_queueRebuild(); });
    // The flows follow the engine's status from here, as the bar's own follow did.
    QPointer<ProcessFooterView> self(this);
    m_flows = std::make_unique<StepFooterController>(
            engine, m_services.routines, stepId, [self]() -> std::shared_ptr<StepFormAccess> {
                // The form view is looked up at each call instead of being stored, since it can
                // change or go. The controller gets null when the bar is gone, no lookup was given
                // or no view is shown.
                ProcessFormView *view = self && self->m_formOf ? self->m_formOf() : nullptr;
                return view ? std::make_shared<ShownStepForm>(*view) : nullptr;
            });
    m_watches.connect(m_flows.get(), &StepFooterController::showMessages,
                      [this](const QStringList &messages) { showAlertDialog(messages); });
    m_watches.connect(m_flows.get(), &StepFooterController::showNotice,
                      [this](const QString &text, NoticeKind kind) {
                          m_services.notify.showSnackBar(text, kind);
                      });
    m_watches.connect(
            m_flows.get(), &StepFooterController::signatureRequested,
            [this](const FooterSignatureRequest &request) { openSignatureDialog(request); });
    m_watches.watch(
            m_services.form.authentication,
            [](const AuthenticationState &s) { return s.authentication; },
            [this](const auto &, const auto &) { m_queueRebuild(); });
    // The shell mode is an optional service, followed only when it was given.
    if (m_services.shellMode)
        watch(*m_services.shellMode, this, &selectOfflineMode,
              [this](bool, bool) { m_queueRebuild(); });
    // Comes last: it needs m_flows for the plan and m_reason for the text.
    rebuild();
}

void ProcessFooterView::setOffline(bool offline)
{
    // An unchanged value must not cost a rebuild, which would replace every button.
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
    // Kept for resizeEvent, which compares the new layout with the one last built.
    m_column = column;
    const FooterPlan &plan = m_flows->replan(m_offline);
    const ProcessScreenLook &look = processScreenLook();
    const std::optional<Authentication> &auth
            = m_services.form.authentication.state().authentication;
    // May be null; the label functions then fall back on currentTranslations().
    const TranslationService *translations = m_services.form.translations;
    // In a row each view takes its share, never less than the row width: long labels show.
    const int width = BaseButton::kFill;
    // The button callbacks outlive this call, so they hold a guarded pointer and do nothing once
    // the view is destroyed.
    QPointer<ProcessFooterView> self(this);

    QList<QWidget *> views;
    QStringList reasons;
    // A validated step takes no action any more: that, not a right, is why.
    const bool stepDone = plan.stepRecord && plan.stepRecord->isValid.value_or(false);
    // Collects each reason once. On a validated step every reason turns into the same sentence, so
    // three greyed buttons still give a single line.
    const auto addReason = [&reasons, stepDone](const QString &reason) {
        const QString shown = stepDone ? uiText(u"Cette étape est déjà validée.") : reason;
        if (!shown.isEmpty() && !reasons.contains(shown))
            reasons.append(shown);
    };
    // These point at the buttons of the previous bar, which is about to be deleted.
    m_custom.clear();
    if (plan.showCustom) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("footerCustomActions"));
        QBoxLayout *wrap = column ? static_cast<QBoxLayout *>(new QVBoxLayout(box))
                                  : static_cast<QBoxLayout *>(new QHBoxLayout(box));
        wrap->setContentsMargins(0, 0, 0, 0);
        wrap->setSpacing(look.footerColumnGap);
        const bool stepValid = plan.stepRecord && plan.stepRecord->isValid.value_or(false);
        // An action with neither a target nor a PDF gets no button, so the box can end up empty;
        // m_custom then stays empty too.
        for (const Metric &action : std::as_const(plan.customActions)) {
            if (!isCustomActionShown(action))
                continue;
            const bool permission = !stepValid
                    && footerActionPermission(state, auth, plan.stepRecord, footer::kCustomType,
                                              true, action.id);
            // Being offline is reported ahead of a missing right, and either one greys the button.
            if (m_offline)
                addReason(uiText(u"Hors ligne : les actions de l'étape demandent le réseau."));
            else if (!permission)
                addReason(uiText(u"Vous n'avez pas le droit de lancer les actions de cette "
                                 u"étape."));
            // The callback takes a copy of the action: the loop's reference points into the plan,
            // which the next replan may replace.
            auto *button = new ReturnButton({.label = customActionLabel(translations, action),
                                             .height = look.footerButtonHeight,
                                             .disabled = m_offline || !permission,
                                             .onPressed =
                                                     [self, action] {
                                                         if (self)
                                                             self->pressCustom(action);
                                                     },
                                             .textColour = look.onAction,
                                             .background = look.actionFill,
                                             .hideIcon = true},
                                            box);
            button->setObjectName(QStringLiteral("footerCustom-%1").arg(action.id));
            // Only a row needs a least width; in a column the buttons lie under each other and do
            // not compete for it.
            if (!column)
                button->setMinimumWidth(look.footerRowWidth);
            wrap->addWidget(button);
            m_custom.append(button);
        }
        views.append(box);
    }
    if (plan.customGap)
        views.append(gap(column));
    m_forward = nullptr;
    if (plan.showForward) {
        // Checked against the rules of all steps and without an action id, where each custom
        // action passes its own.
        const bool permission
                = footerActionPermission(state, auth, plan.stepRecord, footer::kForwardType, true);
        if (m_offline)
            addReason(uiText(u"Hors ligne : les actions de l'étape demandent le réseau."));
        else if (!permission)
            addReason(uiText(u"Vous n'avez pas le droit de lancer les actions de cette étape."));
        auto *button = new ReturnButton({.label = forwardLabel(translations, optionConfig(state)),
                                         .width = width,
                                         .height = look.footerButtonHeight,
                                         .disabled = m_offline || !permission,
                                         .onPressed =
                                                 [self] {
                                                     if (self)
                                                         self->pressForward();
                                                 },
                                         .textColour = look.onAction,
                                         .background = look.actionFill,
                                         // The kit's cross says "cancel": not what these do.
                                         .hideIcon = true});
        button->setObjectName(QString::fromLatin1(kFooterForwardName));
        if (!column)
            button->setMinimumWidth(look.footerRowWidth);
        m_forward = button;
        views.append(button);
    }
    if (plan.forwardGap)
        views.append(gap(column));
    m_validate = nullptr;
    if (plan.showValidate) {
        // The false limits the check to the shown step's rules. No offline test is needed here, as
        // the plan already counts it in validateDisabled.
        const bool permission = footerActionPermission(state, auth, plan.stepRecord,
                                                       footer::kValidateType, false);
        // The missing right comes before the plan's reason, because completing the step would not
        // help a user who may not validate it.
        if (!permission)
            addReason(uiText(u"Vous n'avez pas le droit de valider cette étape."));
        else if (plan.validateDisabled)
            addReason(validateBlockText(plan.validateBlock));
        auto *button = new ValidateButton({.label = validateLabel(translations, plan.stepRecord),
                                           .width = width,
                                           .height = look.footerButtonHeight,
                                           .disabled = !permission || plan.validateDisabled,
                                           .onPressed = [self] {
                                               if (self)
                                                   self->pressValidate();
                                           }});
        button->setObjectName(QString::fromLatin1(kFooterValidateName));
        if (!column)
            button->setMinimumWidth(look.footerRowWidth);
        m_validate = button;
        views.append(button);
    }

    // While the spinner stands in for the buttons the bar keeps their height: the page above
    // would otherwise jump up and back at every action. A bar that showed no button stays as
    // it was, without a spinner.
    int keptHeight = 0;
    // Without a visible bar to take over from, as on the first build, loading shows the spinner
    // and no height is kept.
    bool spinner = plan.loading;
    if (plan.loading && m_footer && m_footer->isVisible()) {
        // A spinner bar already carries the kept height as its minimum. If the buttons stood 60
        // high, the first loading rebuild reads 60 from height() and sets it, and a second one
        // reads 60 back from minimumHeight().
        keptHeight = m_footer->spinner() ? m_footer->minimumHeight() : m_footer->height();
        spinner = m_buttonsShown;
    }
    // Left alone while loading, so that it still tells what the last idle bar showed after several
    // loading rebuilds in a row.
    if (!plan.loading)
        m_buttonsShown = m_validate || m_forward || !m_custom.isEmpty();
    // The old bar may hold the button being pressed: it goes once the press is over.
    if (m_footer) {
        // Hidden at once, because deleteLater leaves it in the layout until the event loop runs
        // and it would take up room beside the new bar.
        m_footer->hide();
        m_footer->deleteLater();
    }
    if (plan.loading && !spinner) {
        // The views have no parent yet, so nothing else would delete them.
        qDeleteAll(views);
        views.clear();
    }
    m_footer = new ProcessLayoutFooter(views, spinner, column, this);
    if (keptHeight > 0)
        m_footer->setMinimumHeight(keptHeight);
    // Index 0 keeps the bar above the reason line. The cast holds because the constructor
    // installed a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_footer);
    // While busy the reasons stay as they were, and so does the bar's height.
    if (!plan.loading) {
        m_reason->setText(reasons.join(u'\n'));
        m_reason->setVisible(!reasons.isEmpty());
    }
    // No button can be pressed while loading, and after the deletion above these pointers would be
    // dangling.
    if (plan.loading) {
        m_validate = nullptr;
        m_forward = nullptr;
        m_custom.clear();
    }
}

void ProcessFooterView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the choice between column and row flips, not at each change of size. As
    // rebuild records the choice in m_column, a resize caused by the new bar does not start
    // another round.
    if (m_column != footerIsColumn(Responsive::metricsOf(*this)))
        m_queueRebuild();
}

// ---- what the flows show ----

void ProcessFooterView::showAlertDialog(const QStringList &messages)
{
    // All messages go into one dialog, each on its own line behind a bullet.
    QStringList lines;
    for (const QString &m : messages)
        lines.append(QStringLiteral("• ") + m);
    m_services.notify.showMessageDialog(QString(), lines.join(QStringLiteral("\n")));
}

// Taken by value because the parent is filled in here, before the request is passed on.
void ProcessFooterView::openSignatureDialog(FooterSignatureRequest request)
{
    request.parent = this;
    // A signature opener given with the services replaces the built-in pad completely.
    if (m_services.openSignature) {
        m_services.openSignature(request);
        return;
    }
    // Created at the first request and reused for later ones; as a child of this view it is
    // deleted with it.
    if (!m_pad)
        m_pad = new SignaturePadController(this);
    SignatureContext context = signatureContextOf(m_services.form, this);
    const ActionSignature &sig = request.signature;
    // The signature settings come from the request's action, while the step, the process and the
    // onSigned callback are handed on as the controller set them. A stepPropertyId of -1 means
    // that no property was found.
    openSignature(request.action, context, *m_pad, request.form, sig.stepPropertyId, sig.camera,
                  sig.commitmentEnabled, request.processId, sig.commitmentText, request.stepId,
                  request.stepOrder, request.stepMetrics, request.metric, request.onSigned);
}

} // namespace tarvik
