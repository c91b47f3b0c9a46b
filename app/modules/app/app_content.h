#pragma once

// The signed-in shell without its window: turns the sign-in status into screens, runs the
// start-up loads, hands the offline queues to their state holders, starts the real-time hub
// when the connection is fast enough, keeps the connectivity bookkeeping, and opens deep links
// and a pending chat. It changes the screen only through the Navigator and tells the user only
// through Notify, so tests drive it with recording fakes.

#include "blocs/authentication/authentication_bloc.h"
#include "core/status_enum.h"
#include "platform/connectivity.h"
#include "platform/subscription.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

#include <optional>

namespace tarvik {

class AuthenticationRepository;
class ConnectionSpeedProbe;
class DeepLinkSource;
class Navigator;
class Notify;
class Registry;
class SignInRecords;
class TranslationService;

// The route names this shell opens for screens of other features.
namespace shell_routes {
inline const QString login = QStringLiteral("login");
inline const QString accessDenied = QStringLiteral("/accessDenied");
inline const QString twoFa = QStringLiteral("/twoFa");
inline const QString twoFaPhone = QStringLiteral("/twoFaPhone");
inline const QString authLogin = QStringLiteral("/authLogin");
inline const QString processModel = QStringLiteral("/processModel");
inline const QString processSyncing = QStringLiteral("/processSyncing");
inline const QString chat = QStringLiteral("/chatV2");
} // namespace shell_routes

struct AppContentServices
{
    // Serves every state holder the shell talks to.
    Registry &registry;
    Navigator &navigator;
    SignInRecords &records;
    // Each may be missing (null).
    Notify *notify = nullptr;
    ConnectivityMonitor *connectivity = nullptr;
    DeepLinkSource *deepLinks = nullptr;
    TranslationService *translations = nullptr;
    ConnectionSpeedProbe *speedProbe = nullptr;
    // Told when the held connectivity turns online or offline (the window's theme shows it);
    // the window starts as online.
    std::function<void(bool online)> onlineChanged = {};
};

// A link that opens a process: a path with a segment "synthese", the process id as its last
// segment and the board in the query's "tableauId".
struct ProcessLink
{
    qint64 boardId = 0;
    qint64 processId = 0;
};
std::optional<ProcessLink> parseProcessLink(const QString &link);

// True when the result holds a wifi, mobile or ethernet connection.
bool isOnline(const ConnectivityResult &result);

// True when the process creation, update and action queues hold nothing.
bool isEmptyDataProcessToSync();

class AppContent final : public QObject
{
public:
    // What `services` points to must outlive this object, the state holders included.
    explicit AppContent(AppContentServices services, QObject *parent = nullptr);
    ~AppContent() override;

    // Checks the connectivity, reads the remembered user and starts listening to connectivity
    // changes, deep links and notification taps.
    void start();

    const ConnectivityResult &connectivity() const { return m_connectivity; }
    bool isRemembered() const { return m_remembered; }
    bool tasksStarted() const { return m_tasksStarted; }
    bool hasHubSubscription() const { return m_hub.active(); }
    // The application-wide hub topic of the signed-in company.
    QString hubTopic() const;

private:
    void onAuthenticationChanged();
    void sessionExpired();
    void onHolderStatusChanged();
    void onHubChanged();
    QCoro::Task<void> route(AuthenticationState state);
    QCoro::Task<void> navigateLogin(AuthenticationState state, std::optional<qint64> softwareId);
    void runTasks(Authentication authentication, qint64 softwareId);
    void issueTasks(const Authentication &authentication, qint64 softwareId);
    void syncTasks();
    void syncDataDepend();
    void processSyncStatus(StatusEnum status, bool ready);
    void rebuild();
    void buildOnce();
    QCoro::Task<void> startMercure();
    void dispatchHubEvent(const QByteArray &data);
    QCoro::Task<void> initConnectivity();
    QCoro::Task<void> readRememberedUser();
    void updateConnectionStatus(const ConnectivityResult &result);
    void openAppLink(const QUrl &url);
    void navigateDeepLink(const QString &link, bool afterSignIn);
    void navigateChat(std::optional<qint64> processId);
    void notifyError(const QString &text, int durationMs);
    void holdConnectivity(const ConnectivityResult &result);

    AppContentServices m_services;
    ConnectivityResult m_connectivity{ConnectionKind::none};
    bool m_shownOnline = true;
    bool m_remembered = false;
    bool m_tasksStarted = false;
    // The server ended the session (a 401): no menu until a new sign-in issues its tasks.
    bool m_sessionExpired = false;
    AuthenticationState m_lastAuthentication;
    StatusEnum m_permissionStatus = StatusEnum::unknown;
    StatusEnum m_pageStatus = StatusEnum::unknown;
    StatusEnum m_engineStatus = StatusEnum::unknown;
    bool m_hubCompleted = false;
    bool m_rebuilding = false;
    bool m_rebuildAgain = false;
    Subscription m_connectivityChanges;
    Subscription m_deepLinkSubscription;
    Subscription m_hub;
    Subscription m_engineChanges;
    Subscription m_hubChanges;
    Subscription m_sessionExpiredSubscription;
};

} // namespace tarvik
