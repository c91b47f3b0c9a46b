/*
 * Binds the "gamme" route to a builder that checks the services it needs, then creates the view
 * from the route's arguments.
 */
#include "modules/gamme/gamme_routes.h"

#include "components/routes/route_table.h"
#include "modules/gamme/gamme_view.h"

namespace tarvik {

void registerGammeRoutes(RouteTable &table, const ScreenServices &services)
{
    // The routine type editor of a page's routine model: {"name", "gammeModeleId", "pageId"}.
    table.replace(QStringLiteral("gamme"), [services](const Value &arguments) -> QWidget * {
        if (!services.registry)
            return screenWithoutRegistry("gamme");
        // Both checks come before the pointers are dereferenced below; a missing one gives a
        // substitute screen.
        if (!services.navigator || !services.notify)
            return screenWithoutWindow("gamme");
        return services.framed(
                new GammeView(GammeViewServices::from(*services.registry, *services.notify),
                              GammeViewArguments::from(arguments)));
    });
}

} // namespace tarvik
