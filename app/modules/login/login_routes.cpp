/*
 * Registers the factory that makes the sign-in screen, with a splash view in its place when the
 * registry holds no sign-in records.
 */
#include "modules/login/login_routes.h"

#include "components/routes/route_table.h"
#include "components/shared/splash_view.h"
#include "core/log.h"
#include "core/registry.h"
#include "modules/login/login_view.h"
#include "storages/sign_in_records.h"

namespace tarvik {

void registerLoginRoutes(RouteTable &table, const ScreenServices &services)
{
    // Where the shell sends every signed-out session.
    table.add(QStringLiteral("login"), [services](const Value &) -> QWidget * {
        // Tested before anything is built, because LoginViewServices::from fetches its blocs from
        // this registry.
        if (!services.registry || !services.registry->peek<SignInRecords>()) {
            qCWarning(lcUi) << "No sign-in side: the sign-in screen cannot be made";
            return new SplashView;
        }
        // `notify` is dereferenced below, so the screen needs it set.
        if (!services.notify)
            return screenWithoutWindow("login");
        return new LoginView(LoginViewServices::from(*services.registry, *services.notify));
    });
}

} // namespace tarvik
