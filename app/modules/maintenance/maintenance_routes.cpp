#include "modules/maintenance/maintenance_routes.h"

#include "components/routes/route_table.h"
#include "config/maintenance_hook.h"
#include "modules/maintenance/maintenance_page.h"

namespace tarvik {

void registerMaintenanceRoutes(RouteTable &table, const ScreenServices &services)
{
    // Opened by the maintenance hook, replacing every screen.
    table.add(QString(Maintenance::kRoute), [services](const Value &) -> QWidget * {
        return new MaintenancePage(services.webViews, services.apiHost, services.translations);
    });
}

} // namespace tarvik
