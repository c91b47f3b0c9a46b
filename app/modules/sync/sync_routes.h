#pragma once

// The synchronisation screen's route (components/routes/route_table.h).

namespace tarvik {

class RouteTable;
struct ScreenServices;

// "/processSyncing": shown over the current screen while the work kept on the device is
// replayed, and opened from the drawer to see that work.
void registerSyncRoutes(RouteTable &table, const ScreenServices &services);

} // namespace tarvik
