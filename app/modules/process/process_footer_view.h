#pragma once

// The action bar under the form of one step: the step's custom actions, its forward action and
// its validate action. The bar keeps nothing of its own: it is rebuilt from the form engine's
// state. A press runs the step's checks (the server's consent to an option, the required
// routines, the form's fields), then asks for the signature the step requires or hands the
// action to the engine. The press waits for the server's answer before anything else happens.

#include "modules/process/process_footer_rules.h"
#include "modules/process_form/process_form_view.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace tarvik {

class GammeBloc;
class SignaturePadController;
class Notify;
class ProcessLayoutFooter;
class ProcessRepository;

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
    // The bar the request comes from, for the dialog to lie over.
    QWidget *parent = nullptr;
    // Called once the user has signed, just before the signature goes to the engine.
    std::function<void()> onSigned = {};
};

struct ProcessFooterServices
{
    ProcessFormServices form;
    // The option check; without it every option is refused.
    ProcessRepository *processes = nullptr;
    Notify *notify = nullptr;
    // The routine models of the step's routine elements; none reads as none loaded.
    const GammeBloc *routines = nullptr;
    // Opens the signature dialog, whose completion hands the signature and the action to the
    // engine; the pad dialog over the bar when none is given.
    std::function<void(const FooterSignatureRequest &)> openSignature = {};
};

class ProcessFooterView final : public QWidget
{
    Q_OBJECT
public:
    // `form` gives the step's form when an action needs it (none when it is gone).
    ProcessFooterView(ProcessFooterServices services, qint64 stepId,
                      std::function<ProcessFormView *()> form, bool offline,
                      QWidget *parent = nullptr);

    void setOffline(bool offline);
    const FooterPlan &plan() const { return m_plan; }
    // The shown buttons; null when not shown.
    QPushButton *validateButton() const { return m_validate; }
    QPushButton *forwardButton() const { return m_forward; }
    const QList<QPushButton *> &customButtons() const { return m_custom; }
    ProcessLayoutFooter *layoutFooter() const { return m_footer; }
    // Rebuilds now; changes of the engine rebuild once per turn of the event loop.
    void rebuild();

    // The presses, as the buttons run them.
    void pressValidate();
    void pressForward();
    void pressCustom(const Metric &action);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<void> runForward(QPointer<ProcessFooterView> self);
    static QCoro::Task<void> runCustom(QPointer<ProcessFooterView> self, Metric action);
    // True when the server lets the option or action run; its reasons show otherwise.
    static QCoro::Task<bool> checkOptionValidation(QPointer<ProcessFooterView> self,
                                                   qint64 elementId);
    void showAlertDialog(const QStringList &messages);

    // The routine check, then the completion with whether every other field passed, or the
    // failure when a required routine is incomplete or the form is gone.
    void validateWithGamme(ProcessFormView *form, const std::function<void(bool)> &completion,
                           const std::function<void()> &failure);
    void validateForm(ProcessFormView *form);
    void saveAndValidateStep(ProcessFormView *form, bool forceValid);
    // Forward (`action` none) or a custom action, once the form is valid (or `forceValid`): the
    // button's signature is asked for, or the action runs.
    void saveAndValidateAction(ProcessFormView *form, qint64 buttonType,
                               const std::optional<Metric> &action, bool forceValid);
    // After a sent option or action, the step's signature fields are cleared.
    void resetSignatureFields(ProcessFormView *form, std::optional<qint64> stepReturn,
                              bool isReturnStep);
    void askSignature(const QString &action, ProcessFormView *form, const ActionSignature &sig,
                      const std::optional<Metric> &metric = std::nullopt);
    // Sends the action and follows its outcome: a refusal without messages of its own is said.
    void sendToEngine(const std::function<void()> &send);
    void onStatus(StatusEnum status);

    ProcessFooterServices m_services;
    // The pad of this bar's signatures, made at the first one.
    SignaturePadController *m_pad = nullptr;
    qint64 m_stepId;
    std::function<ProcessFormView *()> m_formOf;
    bool m_offline;
    FooterPlan m_plan;
    std::function<void()> m_queueRebuild;
    std::optional<bool> m_column;
    QPointer<ProcessLayoutFooter> m_footer;
    QPointer<QPushButton> m_validate;
    QPointer<QPushButton> m_forward;
    QList<QPushButton *> m_custom;
    // An option check is under way: another press waits for it.
    bool m_checking = false;
    // An action was handed to the engine and its outcome is not known yet.
    bool m_awaiting = false;
};

} // namespace tarvik
