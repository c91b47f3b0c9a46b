#pragma once

// The access-denied screen's route (components/routes/route_table.h).

#include <functional>

namespace tarvik {

class RouteTable;
struct ScreenServices;

// The session's sign-out when the services give none, asked each time the screen opens; empty
// while there is none.
using SessionSignOut = std::function<std::function<void()>()>;

// "/accessDenied": opened when the signed-in user's menu is empty.
void registerAccessDeniedRoutes(RouteTable &table, const ScreenServices &services,
                                SessionSignOut sessionSignOut);

} // namespace tarvik
