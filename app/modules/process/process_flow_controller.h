#pragma once

// The flows of the process screen, apart from its widgets: what follows a step action's outcome
// (the lists hear of the process, the screen moves to the next step, returns to the parent or
// closes, the step's PDF is shown), the opened child process, and where back goes. It follows the
// form engine, sends events, calls the navigator and emits what the view shows; the view renders
// and forwards the presses.

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/process_form/process_formula_state.h"
#include "components/routes/screen_routes.h"
#include "core/notify.h"
#include "modules/process/process_screen_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarvik {

class ActivityCaptureBloc;
class DrawerBloc;
class GammeBloc;
class MenuBloc;
class Navigator;
class ProcessBloc;
class ProcessFormulaBloc;

struct ProcessFlowParts
{
    ProcessFormulaBloc &engine;
    const StateHolder<AuthenticationState> &authentication;
    Navigator &navigator;
    // The lists' holder: told of the processes a flow changed, and the device's copies of the
    // created child and of the parent.
    ProcessBloc &processes;
    // Links the readings that called for a created child to it.
    ActivityCaptureBloc &capture;
    // Told to drop the new rows of the routine tables when the screen is left.
    GammeBloc &routines;
    // Where back goes when there is no screen to return to: the menu's first entry.
    const MenuBloc &menu;
    DrawerBloc &drawer;
    // Fetches a step PDF to a file of this machine; without it no step PDF can show.
    std::function<QCoro::Task<QString>(QString url)> download = {};
};

class ProcessFlowController final : public QObject
{
    Q_OBJECT
public:
    // Follows the engine's status from now on: create it where the screen's own follow of the
    // status belongs among the engine's listeners.
    ProcessFlowController(ProcessFlowParts parts, ProcessScreenArguments arguments,
                          QObject *parent = nullptr);

    const ProcessScreenArguments &arguments() const { return m_arguments; }

    // The presses the view forwards. The view delivers what its inputs hold back first.
    // Back: the engine saves and closes the screen, or the menu's first entry opens.
    void leave();
    void changeStep(int index);
    // The first step after the last validated one, when the engine shows another.
    void openFirstOpenStep();
    // The step PDF shown through showPdf was closed: a finished process closes the screen.
    void stepPdfClosed(bool finished);

Q_SIGNALS:
    // Shows the step PDF `title`, a file of this machine; stepPdfClosed follows its closing.
    void showPdf(const std::optional<QString> &title, const QString &file, bool finished);
    // A refused step action's messages, for one dialog.
    void showMessages(const QStringList &messages);
    void showNotice(const QString &text, NoticeKind kind);

private:
    // What follows a status the engine published; the engine's state is read as it is now.
    void onStatus(StatusEnum status);
    // The processes as the lists should show them now.
    void putInLists(QList<Process> processes);
    void openCreatedChild();
    void generatePdf(const Asset &asset, bool finished);
    static QCoro::Task<void> fetchStepPdf(QPointer<ProcessFlowController> self, Asset asset,
                                          bool finished);

    ProcessFlowParts m_parts;
    ProcessScreenArguments m_arguments;
};

} // namespace tarvik
