#pragma once

// The signed-in shell without its window, composed of its parts: the sign-in routing, the
// start-up loads, the synchronisation with the hub and the connectivity, the links, and the
// menu. It changes the screen only through the Navigator and tells the user only through
// Notify, so tests drive it with recording fakes.

#include "modules/app/shell_cache.h"
#include "modules/app/shell_context.h"
#include "modules/app/shell_links.h"
#include "modules/app/shell_sync.h"

#include <QObject>

#include <memory>

namespace tarvik {

class ShellMenu;
class SignInRouting;
class StartupLoads;

class AppContent final : public QObject
{
public:
    // What `services` points to must outlive this object, the state holders included.
    explicit AppContent(AppContentServices services, QObject *parent = nullptr);
    ~AppContent() override;

    // Checks the connectivity, reads the remembered user and starts listening to connectivity
    // changes, deep links and notification taps.
    void start();

    const ConnectivityResult &connectivity() const;
    bool isRemembered() const;
    bool tasksStarted() const { return m_context.tasksStarted; }
    bool hasHubSubscription() const;
    // The application-wide hub topic of the signed-in company.
    QString hubTopic() const;

private:
    // A step of the build may change what the build reads: build again once it has returned.
    void rebuild();

    ShellContext m_context;
    bool m_rebuilding = false;
    bool m_rebuildAgain = false;
    // Each part reaches only those made before it.
    std::unique_ptr<ShellSync> m_sync;
    std::unique_ptr<ShellMenu> m_menu;
    std::unique_ptr<ShellLinks> m_links;
    std::unique_ptr<StartupLoads> m_loads;
    std::unique_ptr<SignInRouting> m_routing;
};

} // namespace tarvik
