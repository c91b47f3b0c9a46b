#include "modules/sync/sync_routes.h"

#include "components/routes/route_table.h"
#include "modules/sync/process_syncing_view.h"

namespace tarvik {

void registerSyncRoutes(RouteTable &table, const ScreenServices &services)
{
    // Shown over the current screen while the work kept on the device is replayed, and opened
    // from the drawer to see that work.
    table.add(QStringLiteral("/processSyncing"), [services](const Value &) -> QWidget * {
        if (!services.registry)
            return screenWithoutRegistry("/processSyncing");
        if (!services.navigator || !services.notify)
            return screenWithoutWindow("/processSyncing");
        return new ProcessSyncingView(ProcessSyncingServices::from(
                *services.registry, *services.navigator, *services.notify));
    });
}

} // namespace tarvik
