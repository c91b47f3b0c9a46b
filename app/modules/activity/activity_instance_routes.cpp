#include "modules/activity/activity_instance_routes.h"

#include "components/routes/route_table.h"
#include "modules/activity/activity_instance_view.h"
#include "modules/activity/activity_planning_view.h"

namespace tarvik {

void registerActivityRunRoutes(RouteTable &table, const ScreenServices &services)
{
    table.replace(QStringLiteral("activity_progress"),
                  [services](const Value &arguments) -> QWidget * {
                      if (!services.registry)
                          return screenWithoutRegistry("activity_progress");
                      if (!services.navigator || !services.notify)
                          return screenWithoutWindow("activity_progress");
                      return services.framed(new ActivityInstanceView(
                              ActivityInstanceScreenServices::from(
                                      *services.registry, *services.navigator, *services.notify),
                              activitySoftwareIdOf(arguments)));
                  });
    table.replace(QStringLiteral("activity_planning"),
                  [services](const Value &arguments) -> QWidget * {
                      if (!services.registry)
                          return screenWithoutRegistry("activity_planning");
                      if (!services.navigator || !services.notify)
                          return screenWithoutWindow("activity_planning");
                      return services.framed(new ActivityPlanningView(
                              ActivityPlanningScreenServices::from(
                                      *services.registry, *services.navigator, *services.notify),
                              activitySoftwareIdOf(arguments)));
                  });
}

} // namespace tarvik
