#pragma once

// The maintenance feature's route (components/routes/route_table.h).

namespace tarvik {

class RouteTable;
struct ScreenServices;

// "maintenance": opened by the maintenance hook, replacing every screen.
void registerMaintenanceRoutes(RouteTable &table, const ScreenServices &services);

} // namespace tarvik
