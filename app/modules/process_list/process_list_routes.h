#pragma once

// The process lists' route (components/routes/route_table.h).

namespace tarvik {

class RouteTable;
struct ScreenServices;

// "process": a board page's processes ("softwareId", "pageId", "workflowId"), inside the
// signed-in frame; takes the place of its menu stand-in.
void registerProcessListRoutes(RouteTable &table, const ScreenServices &services);

} // namespace tarvik
