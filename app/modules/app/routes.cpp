/*
 * Has registerFeatureRoutes fill a table from the services and hands it back by value.
 */
#include "modules/app/routes.h"

#include "modules/app/feature_routes.h"

namespace tarvik {

RouteTable Routes::registerRoutes(const ScreenServices &services)
{
    RouteTable table;
    registerFeatureRoutes(table, services);
    return table;
}

} // namespace tarvik
