#pragma once

#include "core/registry.h"
#include "modules/app/routes.h"
#include "modules/app/shell_context.h"

#include <QWidget>

#include <optional>

namespace tarvik {

class ApiClient;
class AppContent;
class AuthenticationRepository;
class Clock;
class SignInRecords;
class StackedNavigator;
class Store;
class TranslationService;
class WindowNotify;

// The entry point's sign-in side.
struct ShellSignIn
{
    AuthenticationRepository &authentication;
    SignInRecords &records;
    const Clock &clock;
};

// The sign-in side and the native services the shell listens to. Without a sign-in side the
// view runs no sign-in routing.
struct ShellServices
{
    std::optional<ShellSignIn> signIn = std::nullopt;
    // Also served to the screens that follow it themselves; none when the platform has none.
    ConnectivityMonitor *connectivity = nullptr;
    DeepLinkSource &deepLinks = absentPart<NoDeepLinks>();
    ConnectionSpeedProbe &speedProbe = absentPart<NoSpeedProbe>();
    // The site key of the company server's hub topic; empty for a server without one.
    QString hubSite;
};

// The root view: the application-wide repositories and state holders, the screen stack and the
// window's notices. It installs the root navigator and notices for code outside the screens and
// takes them back when it goes.
class AppView final : public QWidget
{
    Q_OBJECT
public:
    // Put into `window`'s layout. `api` (the server client of every repository),
    // `translations` and `store` must outlive the view; the route table's services as
    // ScreenServices says.
    AppView(QWidget &window, ApiClient &api, const ScreenServices &screens,
            TranslationService &translations, Store &store, const ShellServices &shell = {});
    ~AppView() override;

    Registry &registry() { return m_registry; }
    StackedNavigator &navigator() { return *m_navigator; }

private:
    Registry m_registry{Unprovided::Refuse};
    StackedNavigator *m_navigator;
    WindowNotify *m_notify;
    AppContent *m_content = nullptr;
};

} // namespace tarvik
