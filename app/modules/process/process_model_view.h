#pragma once

// The screen of one open process: it loads the process in the form engine, follows the hub's
// changes of that process while it is open, and shows the steps as tabs over the shown step's
// form (or the tabs of a step filled once per tab), with the connectivity banner. It saves by
// itself a while after the last change of a value, when the user may save. The engine is the
// application's: the screen only sends it events and reads its state.

#include "core/watch.h"
#include "modules/process/process_flow_controller.h"
#include "modules/process/process_footer_view.h"
#include "modules/process/process_screen_rules.h"
#include "modules/process_form/process_form_view.h"
#include "modules/process_form/process_layout.h"
#include "platform/connectivity.h"
#include "platform/subscription.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace tarvik {

class ActivityBloc;
class ActivityCaptureBloc;
class AuthenticationRepository;
class DrawerBloc;
class GammeBloc;
class MenuBloc;
class MessageBloc;
class HubSubscriber;
class Navigator;
class Notify;
class PermissionBloc;
class ProcessBloc;
class Registry;
class Timers;

struct ProcessScreenServices
{
    ProcessFormServices form;
    const PermissionBloc &permissions;
    Navigator &navigator;
    Notify &notify;
    // The lists' holder, kept in step with the display values the engine derives, and the
    // device's copies of the processes the flows open.
    ProcessBloc &processes;
    // Where the widgets of other features come from (components/routes/screen_parts.h): the
    // chat button, the capture progress and the watch over the workflow's authorisation
    // schemas. A part no feature registered is left out.
    Registry &registry;
    // Told of the opened process: the activities (with the forms software), the capture left by
    // an earlier process, the unread messages.
    ActivityBloc &activities;
    ActivityCaptureBloc &capture;
    MessageBloc &messages;
    // The routine models of the step's routine elements; told to drop the new rows of the
    // routine tables when the screen is left.
    GammeBloc &routines;
    // Where the back arrow goes when there is no screen to return to: the menu's first entry.
    const MenuBloc &menu;
    DrawerBloc &drawer;
    // Without them the screen follows no pushed change.
    HubSubscriber *hub = nullptr;
    AuthenticationRepository *authentication = nullptr;
    // Without it (a platform without the service) no banner shows.
    ConnectivityMonitor *connectivity = nullptr;
    // The event loop's when null.
    Timers *timers = nullptr;
    std::function<void(const FooterSignatureRequest &)> openSignature = {};
    // The shell's offline mode, which the action bar re-plans on.
    const ShellModeBloc *shellMode = nullptr;
    // The route table has the conversation screen: only then does the chat button show.
    bool chatAvailable = false;

    ProcessFooterServices footer() const;

    static ProcessScreenServices from(Registry &registry, Navigator &navigator, Notify &notify,
                                      const TranslationService *translations = nullptr);
};

// The tabs of a step filled once per tab: a tab bar over the step's form for the shown tab's
// values. Without a container element the values typed would be lost: the tabs are then shown
// read-only under a configuration error.
class ProviderServiceTabs final : public QWidget
{
    Q_OBJECT
public:
    // `hostStyled`: a widget around the tabs carries the form's rules (processFormStyle).
    ProviderServiceTabs(ProcessFormServices services, QList<Metric> elements,
                        QWidget *parent = nullptr, bool hostStyled = false);

    QTabBar *tabBar() const { return m_bar; }
    QLabel *configurationError() const { return m_error; }
    ProcessFormView *shownForm() const;
    const QList<ProviderService> &records() const { return m_records; }
    // Follows the engine: new records, finished tabs.
    void refresh();

private:
    void rebuildBodies();
    void apply(const TabMove &move);
    void showTab(int index);

    ProcessFormServices m_services;
    QList<Metric> m_formElements;
    std::optional<Metric> m_container;
    bool m_hostStyled;
    QList<ProviderService> m_records;
    QTabBar *m_bar;
    QLabel *m_error;
    QStackedWidget *m_bodies;
    bool m_syncing = false;
    // Last: the tab forms deliver what they hold back as they go, and the engine publishes it.
    WatchScope m_watches{this};
};

// The body of the shown step: a note while work on the process waits on the device, the banner
// when offline, then the form (or the tabs), then the step's action bar.
class ProcessContentView final : public QWidget
{
    Q_OBJECT
public:
    // `hostStyled`: a widget around this one carries the form's rules (processFormStyle), so the
    // forms set none of their own. Without footer services the step shows no action bar. The
    // capture progress is the part `registry` has under kCaptureProgressPart; none shows without
    // one.
    ProcessContentView(ProcessFormServices services, Registry &registry,
                       ConnectivityMonitor *connectivity, QWidget *parent = nullptr,
                       std::optional<ProcessFooterServices> footer = std::nullopt,
                       bool hostStyled = false);

    bool isOffline() const;
    QLabel *offlineBanner() const { return m_banner; }
    // Shown while work on the process waits on the device.
    QLabel *keptOnDeviceNote() const { return m_kept; }
    // Why the shown step takes no changes; hidden while it takes them.
    QLabel *closedStepNote() const { return m_closed; }
    ProcessFormView *form() const { return m_form; }
    ProviderServiceTabs *tabs() const { return m_tabs; }
    ProcessFooterView *footer() const { return m_footer; }
    // Over a reading step with a single capture in hand; null otherwise.
    QWidget *captureProgress() const { return m_progress; }
    // The form the action bar acts on: the step's, or the shown tab's.
    ProcessFormView *shownForm() const;
    // The step shown now, rebuilt when the shown step or its elements change.
    void rebuild();
    void flush();

private:
    static QCoro::Task<void> initConnectivityOf(QPointer<ProcessContentView> self);
    void updateConnectionStatus(const ConnectivityResult &result);
    void applyLock();
    void showClosedNote();
    void applyCaptureProgress();
    void applyFooterShown();
    // The shown step's elements that the user's equipment-record rights let through.
    QList<Metric> shownElements() const;

    ProcessFormServices m_services;
    Registry &m_registry;
    ConnectivityMonitor *m_connectivity;
    bool m_hostStyled;
    ConnectivityResult m_status{ConnectionKind::none};
    Subscription m_changes;
    QVBoxLayout *m_column;
    QLabel *m_kept;
    QLabel *m_banner;
    QLabel *m_closed;
    QPointer<QWidget> m_body;
    QPointer<ProcessFormView> m_form;
    QPointer<ProviderServiceTabs> m_tabs;
    std::optional<ProcessFooterServices> m_footerServices;
    QPointer<ProcessFooterView> m_footer;
    QPointer<QWidget> m_progress;
    // Last: ends the follow of the engine before the form's inputs deliver what they hold back.
    WatchScope m_watches{this};
};

// The header with the step tabs and the back arrow over the shown step's body; follows the
// engine's status changes (a validated step moves on, a finished process closes the screen, a
// refused validation lists its messages).
class ProcessStepsView final : public QWidget
{
    Q_OBJECT
public:
    // `hostStyled`: the screen around the steps carries the screen's rules (processScreenStyle);
    // without it the steps, shown alone, carry them.
    ProcessStepsView(const ProcessScreenServices &services, ProcessScreenArguments arguments,
                     QWidget *parent = nullptr, bool hostStyled = false);

    ProcessLayoutHeader *header() const { return m_header; }
    // The process's number and short name under the step tabs.
    QLabel *title() const { return m_title; }
    ProcessContentView *content() const { return m_content; }
    // Null when the conversation screen is not there to open or no chat button is registered.
    QWidget *chatButton() const { return m_chat; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeChatButton();
    void openChat();
    void rebuildHeader();
    void showTitle(const QString &title);
    // The step PDF the flows fetched, in the PDF viewer.
    void showPdf(const std::optional<QString> &title, const QString &file, bool finished);

    const ProcessScreenServices &m_services;
    ProcessScreenArguments m_arguments;
    QVBoxLayout *m_column;
    QPointer<ProcessLayoutHeader> m_header;
    QLabel *m_title;
    ProcessContentView *m_content;
    QWidget *m_chat = nullptr;
    // The flows stop following the engine before the children go (their inputs deliver what
    // they hold back as they go).
    std::unique_ptr<ProcessFlowController> m_flow;
    // Last: the header's follow and the flows' signals end first.
    WatchScope m_watches{this};
};

class ProcessModelView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kRoute = kProcessScreenRoute;
    static constexpr int kAutosaveMs = 5000;

    ProcessModelView(ProcessScreenServices services, ProcessScreenArguments arguments,
                     QWidget *parent = nullptr);
    ~ProcessModelView() override;

    const ProcessScreenArguments &arguments() const { return m_arguments; }
    // Null while the engine holds no process (the progress page shows).
    ProcessStepsView *steps() const { return m_steps; }
    // Around the steps while they show, when the authorisation watch is registered.
    QWidget *authorizationWatcher() const { return m_watcher; }
    QWidget *progressPage() const { return m_progress; }
    bool isFollowingHub() const { return m_subscription.active(); }

private:
    static QCoro::Task<void> startHub(QPointer<ProcessModelView> self);
    void showProcessOrProgress();
    void loadActivities();
    void scheduleAutosave();

    ProcessScreenServices m_services;
    ProcessScreenArguments m_arguments;
    std::unique_ptr<Timers> m_ownTimers;
    Timers *m_timers;
    QVBoxLayout *m_column;
    QWidget *m_progress;
    QPointer<ProcessStepsView> m_steps;
    QPointer<QWidget> m_watcher;
    Subscription m_subscription;
    // Moves on with each value change, so that an earlier wait saves nothing.
    quint64 m_autosaveGeneration = 0;
    // Last: the screen hears nothing of what the steps deliver as they go.
    WatchScope m_watches{this};
};

} // namespace tarvik
