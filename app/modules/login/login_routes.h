#pragma once

// The sign-in screen's route (components/routes/route_table.h).

namespace tarvik {

class RouteTable;
struct ScreenServices;

// "login": where the shell sends every signed-out session.
void registerLoginRoutes(RouteTable &table, const ScreenServices &services);

} // namespace tarvik
