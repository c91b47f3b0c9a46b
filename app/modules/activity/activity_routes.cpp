/*
 * Builds the activity screens from their route names. Each builder first needs a registry, then a
 * navigator and a notifier, and returns a substitute screen for whichever is absent, so the
 * dereferences that follow hold. The equipment route must also be able to read its activity from
 * the arguments.
 */
#include "modules/activity/activity_routes.h"

#include "components/routes/route_table.h"
#include "components/shared/splash_view.h"
#include "core/log.h"
#include "modules/activity/activity_equipment_view.h"
#include "modules/activity/activity_view.h"

namespace tarvik {

using namespace activity_setup;

void registerActivityRoutes(RouteTable &table, const ScreenServices &services,
                            ActivityReadingsScreen readings)
{
    // The lambda keeps `route` as a bare pointer, which stays valid because it points at a string
    // literal.
    for (const char *route : {"activity", "/edition"}) {
        table.replace(QString::fromLatin1(route), [services, route](const Value &) -> QWidget * {
            if (!services.registry)
                return screenWithoutRegistry(route);
            if (!services.navigator || !services.notify)
                return screenWithoutWindow(route);
            return services.framed(new ActivityView(ActivityViewServices::from(
                    *services.registry, *services.navigator, *services.notify)));
        });
    }
    // `services` and `readings` are captured by copy, so the caller's own objects need not outlive
    // this call.
    table.add(QString::fromLatin1(kActivityEquipmentRoute),
              [services, readings](const Value &arguments) -> QWidget * {
                  if (!services.registry)
                      return screenWithoutRegistry(kActivityEquipmentRoute);
                  if (!services.navigator || !services.notify)
                      return screenWithoutWindow(kActivityEquipmentRoute);
                  const std::optional<ActivityEquipmentArguments> activity
                          = ActivityEquipmentArguments::from(arguments);
                  // Arguments without a usable activity give the splash, unframed, and a log line,
                  // not an equipment screen with nothing to load.
                  if (!activity) {
                      qCWarning(lcUi) << "No activity id for" << kActivityEquipmentRoute
                                      << "- the splash shows";
                      return new SplashView;
                  }
                  return services.framed(new ActivityEquipmentView(
                          ActivityEquipmentServices::from(*services.registry, *services.navigator,
                                                          *services.notify, readings),
                          *activity));
              });
}

} // namespace tarvik
