/*
 * Registers the factories of the three second-factor screens. Each one checks the services it
 * needs, builds TwoFaServices from them and reads the screen's own arguments out of the route's
 * argument value. When a service is absent, it returns a substitute screen instead.
 */
#include "modules/two_fa/two_fa_routes.h"

#include "components/routes/route_table.h"
#include "modules/two_fa/auth_login_view.h"
#include "modules/two_fa/two_fa_phone_view.h"
#include "modules/two_fa/two_fa_view.h"

namespace tarvik {

// The factories hold their own copy of services, since they run after this function has returned.
void registerTwoFaRoutes(RouteTable &table, const ScreenServices &services)
{
    // The second factor: the code, and the phone number SMS codes need.
    table.add(QStringLiteral("/twoFa"), [services](const Value &arguments) -> QWidget * {
        // TwoFaServices holds references, so each pointer must be checked before it is
        // dereferenced. The registry is checked first, so its substitute is the one shown when
        // everything is absent.
        if (!services.registry)
            return screenWithoutRegistry("/twoFa");
        if (!services.navigator || !services.notify)
            return screenWithoutWindow("/twoFa");
        return new TwoFaView(
                TwoFaServices::from(*services.registry, *services.navigator, *services.notify),
                TwoFaArguments::fromValue(arguments));
    });
    table.add(QStringLiteral("/twoFaPhone"), [services](const Value &arguments) -> QWidget * {
        if (!services.registry)
            return screenWithoutRegistry("/twoFaPhone");
        if (!services.navigator || !services.notify)
            return screenWithoutWindow("/twoFaPhone");
        return new TwoFaPhoneView(
                TwoFaServices::from(*services.registry, *services.navigator, *services.notify),
                TwoFaArguments::fromValue(arguments));
    });
    // A user who must create an authenticator code on a computer first.
    table.add(QStringLiteral("/authLogin"), [services](const Value &arguments) -> QWidget * {
        if (!services.registry)
            return screenWithoutRegistry("/authLogin");
        if (!services.navigator || !services.notify)
            return screenWithoutWindow("/authLogin");
        // LinkAction pushes this route with isLogin set to false.
        return new AuthLoginView(
                TwoFaServices::from(*services.registry, *services.navigator, *services.notify),
                AuthLoginView::isLoginOf(arguments));
    });
}

} // namespace tarvik
