#pragma once

// The routine type editor's route (components/routes/route_table.h).

namespace tarvik {

class RouteTable;
struct ScreenServices;

// "gamme": the routine type editor of a page's routine model ({"name", "gammeModeleId",
// "pageId"}), inside the signed-in frame; takes the place of its menu stand-in.
void registerGammeRoutes(RouteTable &table, const ScreenServices &services);

} // namespace tarvik
