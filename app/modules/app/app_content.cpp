/*
 * Builds the shell's five parts over one shared context, starts three of them and forwards the
 * getters to the part that holds the answer. The context carries a callback that builds the menu
 * again and hands the result to the synchronisation.
 */
#include "modules/app/app_content.h"

#include "blocs/shell/shell_steps.h"
#include "core/registry.h"
#include "modules/app/shell_menu.h"
#include "modules/app/sign_in_routing.h"
#include "modules/app/startup_loads.h"

namespace tarvik {

AppContent::AppContent(AppContentServices services, QObject *parent)
    : QObject(parent), m_context{services, services.registry.get<ShellSteps>(), false, false, {}}
{
    // Set before the parts receive the context, but it reaches m_menu and m_sync, so nothing may
    // call it until both are made.
    m_context.rebuild = [this] {
        rebuild();
    };
    m_sync = std::make_unique<ShellSync>(m_context, nullptr);
    m_menu = std::make_unique<ShellMenu>(m_context, nullptr);
    m_links = std::make_unique<ShellLinks>(m_context, *m_menu, nullptr);
    m_loads = std::make_unique<StartupLoads>(m_context, *m_sync, nullptr);
    m_routing = std::make_unique<SignInRouting>(m_context, *m_loads, *m_links, *m_sync, nullptr);
}

AppContent::~AppContent() = default;

void AppContent::start()
{
    m_sync->start();
    m_routing->start();
    m_links->start();
}

const ConnectivityResult &AppContent::connectivity() const
{
    return m_sync->connectivity();
}

bool AppContent::isRemembered() const
{
    return m_routing->isRemembered();
}

bool AppContent::hasHubSubscription() const
{
    return m_sync->hasHubSubscription();
}

QString AppContent::hubTopic() const
{
    return m_sync->hubTopic();
}

void AppContent::rebuild()
{
    // A call made during a build only raises the flag. Several such calls in one pass cost one
    // more pass, and the menu build is not entered twice at once.
    if (m_rebuilding) {
        m_rebuildAgain = true;
        return;
    }
    m_rebuilding = true;
    do {
        m_rebuildAgain = false;
        const bool ready = m_menu->build();
        m_sync->followEngineStatus(ready);
    } while (m_rebuildAgain);
    m_rebuilding = false;
}

} // namespace tarvik
