#pragma once

// What the parts of the signed-in shell share: the services handed in, the steps the features
// registered, the two flags more than one part reads, and the rebuild each part asks for.

#include "core/absent_part.h"
#include "modules/app/speed_probe.h"
#include "platform/connectivity.h"
#include "platform/deep_links.h"

#include <QString>

#include <functional>

namespace tarvik {

class Navigator;
class Notify;
class Registry;
class SignInRecords;
class Store;
class TranslationService;
struct ShellSteps;

// The route names this shell opens for screens of other features.
namespace shell_routes {
inline const QString login = QStringLiteral("login");
inline const QString accessDenied = QStringLiteral("/accessDenied");
inline const QString twoFa = QStringLiteral("/twoFa");
inline const QString twoFaPhone = QStringLiteral("/twoFaPhone");
inline const QString authLogin = QStringLiteral("/authLogin");
inline const QString processSyncing = QStringLiteral("/processSyncing");
inline const QString chat = QStringLiteral("/chatV2");
} // namespace shell_routes

// The native services a platform may lack: each does nothing and says so once (absent_part.h).
// Without a monitor the status cannot be read, so the device counts as offline.
class NoConnectivityMonitor final : public ConnectivityMonitor
{
public:
    QCoro::Task<ConnectivityResult> check() override;
    Subscription onChanged(std::function<void(const ConnectivityResult &)> listener) override;
};

class NoDeepLinks final : public DeepLinkSource
{
public:
    Subscription onLink(std::function<void(const QUrl &)> listener) override;
};

// Measures nothing: the connection counts as too slow for the real-time subscription.
class NoSpeedProbe final : public ConnectionSpeedProbe
{
public:
    QCoro::Task<double> measure() override;
};

struct AppContentServices
{
    // Serves every state holder the shell talks to, and the features' ShellSteps.
    Registry &registry;
    Navigator &navigator;
    SignInRecords &records;
    // The store of the shell's entries in the box "cache" and of the work queues.
    Store &store;
    Notify &notify;
    ConnectivityMonitor &connectivity = absentPart<NoConnectivityMonitor>();
    DeepLinkSource &deepLinks = absentPart<NoDeepLinks>();
    ConnectionSpeedProbe &speedProbe = absentPart<NoSpeedProbe>();
    // The screens' texts in the user's language; French when null.
    TranslationService *translations = nullptr;
    // The site key of the company server that prefixes its hub topic (getSiteFromBaseUrl);
    // empty for a server without one.
    QString hubSite = {};
    // Told when the held connectivity turns online or offline (the window's theme shows it);
    // the window starts as online.
    std::function<void(bool online)> onlineChanged = {};
};

struct ShellContext
{
    AppContentServices services;
    ShellSteps &steps;
    // The start-up loads were issued for the current sign-in.
    bool tasksStarted = false;
    // The server ended the session (a 401): no menu until a new sign-in issues its tasks.
    bool sessionExpired = false;
    // Builds the menu and follows the engine's status once the holders it reads have changed.
    std::function<void()> rebuild;

    // As a global error notice.
    void notifyError(const QString &text, int durationMs) const;
};

} // namespace tarvik
