#pragma once

namespace tarvik {

class RouteTable;
struct ScreenServices;

// The runs of activities ("activity_progress") and their planning ("activity_planning"), in
// the signed-in frame.
void registerActivityRunRoutes(RouteTable &table, const ScreenServices &services);

} // namespace tarvik
