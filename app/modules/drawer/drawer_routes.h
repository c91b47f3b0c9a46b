#pragma once

// The signed-in frame's routes and the frame itself (components/routes/route_table.h).

#include <functional>

class QWidget;

namespace tarvik {

class RouteTable;
struct ScreenServices;

// Every menu entry, then "process" and "gamme", each opening the signed-in frame, its drawer
// included, over a body that says nothing can be shown yet. A feature's own screen replaces its
// entry's stand-in (RouteTable::replace), keeping the menu's order.
void registerMenuRoutes(RouteTable &table, const ScreenServices &services);

// The drawer around a menu entry's screen (ScreenServices::signedInFrame); asks for the
// services' registry, navigator and notices, which must be there.
std::function<QWidget *(QWidget *body)> drawerFrame(const ScreenServices &services);

} // namespace tarvik
