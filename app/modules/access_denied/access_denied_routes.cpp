#include "modules/access_denied/access_denied_routes.h"

#include "components/routes/route_table.h"
#include "modules/access_denied/access_denied.h"

namespace tarvik {

void registerAccessDeniedRoutes(RouteTable &table, const ScreenServices &services,
                                SessionSignOut sessionSignOut)
{
    // Opened when the signed-in user's menu is empty.
    table.add(QStringLiteral("/accessDenied"),
              [services, sessionSignOut](const Value &) -> QWidget * {
                  std::function<void()> signOut = services.signOut;
                  if (!signOut && sessionSignOut)
                      signOut = sessionSignOut();
                  if (!services.navigator)
                      return screenWithoutWindow("/accessDenied");
                  return new AccessDenied(*services.navigator, std::move(signOut));
              });
}

} // namespace tarvik
