/*
 * Gives the route table a fallback that builds a ScreenNotAvailable for unknown routes, or a plain
 * replacement when there is no navigator.
 */
#include "modules/error/error_routes.h"

#include "blocs/menu/menu_bloc.h"
#include "components/routes/route_table.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "modules/error/screen_not_available.h"

namespace tarvik {

void registerErrorRoutes(RouteTable &table, const ScreenServices &services)
{
    table.setFallback([services](const Value &) -> QWidget * {
        if (!services.navigator)
            return screenWithoutWindow("an unknown route");
        Registry *registry = services.registry;
        return new ScreenNotAvailable(*services.navigator, [registry](Navigator &navigator) {
            // The menu is read when the user leaves, not when the screen is built, so an entry
            // loaded meanwhile is found. The registry must still exist then.
            const MenuBloc *menu = registry ? registry->peek<MenuBloc>() : nullptr;
            const std::optional<DrawerItem> first = menu ? readFirstMenuItem(*menu) : std::nullopt;
            if (first)
                navigator.pushAndRemoveAll(first->route.value_or(QStringLiteral("/")),
                                           Value(first->arguments));
            else
                navigator.pushAndRemoveAll(QStringLiteral("login"));
        });
    });
}

} // namespace tarvik
