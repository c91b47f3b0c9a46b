#pragma once

// The action bar under the form of one step: the step's custom actions, its forward action and
// its validate action. The bar keeps nothing of its own: it is rebuilt from the form engine's
// state. What a press runs is the bar's controller's (StepFooterController); the bar shows the
// buttons, the refusals and the signature dialog.

#include "core/watch.h"
#include "modules/process/process_footer_rules.h"
#include "modules/process/step_footer_controller.h"
#include "modules/process_form/process_form_view.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

namespace tarvik {

class GammeBloc;
class ShellModeBloc;
class SignaturePadController;
class Notify;
class ProcessLayoutFooter;

struct ProcessFooterServices
{
    ProcessFormServices form;
    Notify &notify;
    // The routine models of the step's routine elements.
    const GammeBloc &routines;
    // Opens the signature dialog, whose completion hands the signature and the action to the
    // engine; the pad dialog over the bar when none is given.
    std::function<void(const FooterSignatureRequest &)> openSignature = {};
    // The shell's offline mode, re-planned on at each change; without it only setOffline does.
    const ShellModeBloc *shellMode = nullptr;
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
    const FooterPlan &plan() const { return m_flows->plan(); }
    // The shown buttons; null when not shown.
    QPushButton *validateButton() const { return m_validate; }
    QPushButton *forwardButton() const { return m_forward; }
    const QList<QPushButton *> &customButtons() const { return m_custom; }
    ProcessLayoutFooter *layoutFooter() const { return m_footer; }
    // Why the bar's disabled buttons cannot run, one line each; hidden when they all can.
    QLabel *reasonLine() const { return m_reason; }
    // Rebuilds now; changes of the engine rebuild once per turn of the event loop.
    void rebuild();

    // The presses, as the buttons run them.
    void pressValidate() { m_flows->pressValidate(); }
    void pressForward() { m_flows->pressForward(); }
    void pressCustom(const Metric &action) { m_flows->pressCustom(action); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showAlertDialog(const QStringList &messages);
    void openSignatureDialog(FooterSignatureRequest request);

    ProcessFooterServices m_services;
    // The pad of this bar's signatures, made at the first one.
    SignaturePadController *m_pad = nullptr;
    std::function<ProcessFormView *()> m_formOf;
    bool m_offline;
    std::function<void()> m_queueRebuild;
    std::optional<bool> m_column;
    QPointer<ProcessLayoutFooter> m_footer;
    QLabel *m_reason = nullptr;
    // The last bar built outside a busy spell held buttons.
    bool m_buttonsShown = true;
    QPointer<QPushButton> m_validate;
    QPointer<QPushButton> m_forward;
    QList<QPushButton *> m_custom;
    // Last: the flows stop following the engine before the bar's members and children go.
    std::unique_ptr<StepFooterController> m_flows;
    // Last: the follow of the engine and the flows' signals end before anything else goes.
    WatchScope m_watches{this};
};

} // namespace tarvik
