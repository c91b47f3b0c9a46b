#pragma once

// The equipment screens' routes (components/routes/route_table.h).

namespace tarvik {

class RouteTable;
struct ScreenServices;

// "/mm_equipement", the registry inside the signed-in frame (taking the place of its menu
// stand-in), then kEquipmentDetailRoute.
void registerEquipmentRoutes(RouteTable &table, const ScreenServices &services);

} // namespace tarvik
