/*
 * Adds the route whose builder makes a new view on each call; it keeps its own copy of the service
 * struct for that.
 */
#include "modules/saml/saml_routes.h"

#include "components/routes/route_table.h"
#include "modules/saml/saml_view.h"

namespace tarvik {

void registerSamlRoutes(RouteTable &table, const ScreenServices &services)
{
    table.add(QStringLiteral("/saml"), [services](const Value &arguments) -> QWidget * {
        return new SamlView(services.webViews, services.apiHost,
                            SamlView::Arguments::from(arguments));
    });
}

} // namespace tarvik
