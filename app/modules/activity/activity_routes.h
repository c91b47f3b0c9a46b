#pragma once

// The activity set-up routes (components/routes/route_table.h).

#include "modules/activity/activity_readings_opening.h"

namespace tarvik {

class RouteTable;
struct ScreenServices;

// "activity" and "/edition": the activity screen, inside the signed-in frame, in place of their
// stand-ins; "activity_equipment": the equipment screen of one activity ({"id", "libelle",
// "isValid"}), whose rows open `readings` in a panel.
void registerActivityRoutes(RouteTable &table, const ScreenServices &services,
                            activity_setup::ActivityReadingsScreen readings = {});

} // namespace tarvik
