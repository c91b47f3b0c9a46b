#pragma once

// What opens for a route the table does not know (components/routes/route_table.h).

namespace tarvik {

class RouteTable;
struct ScreenServices;

// A route whose screen this version does not have yet says so and leads back: to the screen
// below, else to the first menu entry, else to sign-in.
void registerErrorRoutes(RouteTable &table, const ScreenServices &services);

} // namespace tarvik
