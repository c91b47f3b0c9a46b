/*
 * Defers the work of a sign-in by one turn of the event loop, then issues it in a fixed order,
 * ending with the shell's flags and a rebuild.
 */
#include "modules/app/startup_loads.h"

#include "blocs/shell/shell_steps.h"
#include "core/registry.h"
#include "modules/app/shell_context.h"
#include "modules/app/shell_sync.h"
#include "services/offline/offline_replay.h"

#include <QTimer>

namespace tarvik {

StartupLoads::StartupLoads(ShellContext &context, ShellSync &sync, QObject *parent)
    : QObject(parent), m_context(context), m_sync(sync)
{ }

void StartupLoads::run(Authentication authentication, qint64 softwareId)
{
    // The closure owns its copy of the session record, and the timer is bound to this object, so
    // nothing fires after its destruction.
    QTimer::singleShot(0, this, [this, authentication = std::move(authentication), softwareId] {
        issue(authentication, softwareId);
    });
}

void StartupLoads::issue(const Authentication &authentication, qint64 softwareId)
{
    // The work kept on the device from here on is this user's, and only theirs is sent.
    m_context.services.registry.get<offline::OfflineReplay>().setSessionUser(authentication.idUser);
    m_sync.startHub();
    m_context.steps.startup.run(
            StartupContext{m_context.services.registry, authentication, softwareId});
    // Only the synchronisation depends on this; the start-up steps have run either way.
    if (m_sync.mayReachServer())
        m_sync.syncTasks();
    m_context.tasksStarted = true;
    m_context.sessionExpired = false;
    m_context.rebuild();
}

} // namespace tarvik
