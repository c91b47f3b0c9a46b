#pragma once

// The application's route table: every feature's routes (modules/app/feature_routes.cpp) over
// the kit's table. A name the table does not know opens a screen that says it is not available
// yet and leads back.

#include "components/routes/route_table.h"

namespace tarvik {

class Routes
{
public:
    // A new table at each call, always with the same entries; unknown names get the screen that
    // says it is not available. What the services point to must outlive the table.
    static RouteTable registerRoutes(const ScreenServices &services);
};

} // namespace tarvik
