#pragma once

// What the parts of the signed-in shell share: the services handed in, the steps the features
// registered, the two flags more than one part reads, and the rebuild each part asks for.

#include "platform/connectivity.h"

#include <QString>

#include <functional>

namespace tarvik {

class ConnectionSpeedProbe;
class DeepLinkSource;
class Navigator;
class Notify;
class Registry;
class SignInRecords;
class TranslationService;
struct ShellSteps;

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
    // Serves every state holder the shell talks to, and the features' ShellSteps.
    Registry &registry;
    Navigator &navigator;
    SignInRecords &records;
    // Each may be missing (null).
    Notify *notify = nullptr;
    ConnectivityMonitor *connectivity = nullptr;
    DeepLinkSource *deepLinks = nullptr;
    TranslationService *translations = nullptr;
    ConnectionSpeedProbe *speedProbe = nullptr;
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

    // As a global error notice; logged when there is no window.
    void notifyError(const QString &text, int durationMs) const;
};

} // namespace tarvik
