#pragma once

// The flows of a step's action bar, apart from its widgets: which actions the bar offers, and
// what a press runs. A press runs the step's checks (the server's consent to an option, the
// required routines, the form's fields), then asks for the signature the step requires or hands
// the action to the engine, and follows the engine's answer. It reaches the step's form through
// StepFormAccess, and emits what the view shows.

#include "components/form/element_view.h"
#include "core/notify.h"
#include "modules/process/process_footer_rules.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tarvik {

class GammeBloc;
class ProcessFormulaBloc;

// What the bar's flows need of the step's form.
class StepFormAccess
{
public:
    virtual ~StepFormAccess() = default;
    // The form's fields, which a sent action's signature fields are cleared in.
    virtual StepForm &form() = 0;
    // Delivers what the inputs hold back and validates every field but those in `except`.
    virtual StepForm::Result saveAndValidate(const QStringList &except = {}) = 0;
};

// The step's form when an action needs it; none when it is gone.
using StepFormSource = std::function<std::shared_ptr<StepFormAccess>()>;

// What asking for a step action's signature takes.
struct FooterSignatureRequest
{
    // "valid", "foward" (as the server spells it) or "custom".
    QString action;
    // The step's form; none when it is gone.
    StepForm *form = nullptr;
    ActionSignature signature;
    qint64 processId = -1;
    qint64 stepId = 0;
    qint64 stepOrder = 0;
    QMap<qint64, QList<Metric>> stepMetrics;
    std::optional<Metric> metric;
    // The bar the request comes from, for the dialog to lie over; the view sets it.
    QWidget *parent = nullptr;
    // Called once the user has signed, just before the signature goes to the engine.
    std::function<void()> onSigned = {};
};

class StepFooterController final : public QObject
{
    Q_OBJECT
public:
    // `routines`: the routine models of the step's routine elements.
    StepFooterController(ProcessFormulaBloc &engine, const GammeBloc &routines, qint64 stepId,
                         StepFormSource form, QObject *parent = nullptr);

    // The actions the bar offers now, while online or not.
    const FooterPlan &replan(bool offline);
    const FooterPlan &plan() const { return m_plan; }

    // The presses, as the buttons run them.
    void pressValidate();
    void pressForward();
    void pressCustom(const Metric &action);

    // An option check is under way: another press waits for it.
    bool isChecking() const { return m_check.has_value(); }
    // An action was handed to the engine and its outcome is not known yet.
    bool isAwaiting() const { return m_awaiting; }

Q_SIGNALS:
    // Why the server refused an option or an action, for one dialog.
    void showMessages(const QStringList &messages);
    void showNotice(const QString &text, NoticeKind kind);
    // The signature the action needs; the signing hands it and the action to the engine.
    void signatureRequested(const FooterSignatureRequest &request);

private:
    // The option check asked for a press, and what runs once the server allows it.
    struct PendingCheck
    {
        quint64 request = 0;
        // The custom action; none for forward.
        std::optional<Metric> action;
    };

    void askOptionCheck(qint64 elementId, std::optional<Metric> action);
    void onOptionCheck(const OptionCheck &check);
    void runForward();
    void runCustom(const Metric &action);
    std::shared_ptr<StepFormAccess> shownForm() const;
    // The routine check, then the completion with whether every other field passed, or the
    // failure when a required routine is incomplete or the form is gone.
    void validateWithGamme(const std::shared_ptr<StepFormAccess> &form,
                           const std::function<void(bool)> &completion,
                           const std::function<void()> &failure);
    void validateForm(const std::shared_ptr<StepFormAccess> &form);
    void saveAndValidateStep(const std::shared_ptr<StepFormAccess> &form, bool forceValid);
    // Forward (`action` none) or a custom action, once the form is valid (or `forceValid`): the
    // button's signature is asked for, or the action runs.
    void saveAndValidateAction(const std::shared_ptr<StepFormAccess> &form, qint64 buttonType,
                               const std::optional<Metric> &action, bool forceValid);
    // After a sent option or action, the step's signature fields are cleared.
    void resetSignatureFields(const std::shared_ptr<StepFormAccess> &form,
                              std::optional<qint64> stepReturn, bool isReturnStep);
    void askSignature(const QString &action, const std::shared_ptr<StepFormAccess> &form,
                      const ActionSignature &sig,
                      const std::optional<Metric> &metric = std::nullopt);
    // Sends the action and follows its outcome: a refusal without messages of its own is said.
    void sendToEngine(const std::function<void()> &send);
    void onStatus(StatusEnum status);

    ProcessFormulaBloc &m_engine;
    const GammeBloc &m_routines;
    qint64 m_stepId;
    StepFormSource m_form;
    FooterPlan m_plan;
    std::optional<PendingCheck> m_check;
    bool m_awaiting = false;
};

} // namespace tarvik
