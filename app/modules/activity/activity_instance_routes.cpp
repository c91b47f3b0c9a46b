/*
 * Connects the run, planning and readings screens to the services they need. Each factory keeps
 * its own copy of the service bundle and checks it when a screen is asked for, before anything in
 * it is dereferenced. The two routes answer a missing service with a substitute screen, while the
 * readings builder logs a warning and returns null, which its caller must handle.
 */
#include "modules/activity/activity_instance_routes.h"

#include "components/routes/route_table.h"
#include "core/log.h"
#include "modules/activity/activity_instance_view.h"
#include "modules/activity/activity_planning_view.h"
#include "modules/activity/activity_readings_view.h"
#include "platform/file_dialogs.h"
#include "platform/platform_registry.h"

namespace tarvik {

ActivityReadingsBuilder activityReadingsBuilder(const ScreenServices &services)
{
    return [services](const ActivityEquipment &equipment, bool activityValid, bool panel,
                      PageCloser close) -> QWidget * {
        if (!services.registry || !services.navigator || !services.notify) {
            qCWarning(lcUi) << "The readings screen needs the signed-in holders and the window";
            return nullptr;
        }
        // The platform is optional, unlike the three services above: without it the screen is
        // still made, with a null pointer for the file dialogs.
        FileDialogs *files = services.platform ? services.platform->get<FileDialogs>() : nullptr;
        return new ActivityPropertyView(
                ActivityReadingsServices::from(*services.registry, *services.navigator,
                                               *services.notify, services.webViews,
                                               services.apiHost, files),
                equipment, activityValid, panel, std::move(close));
    };
}

void registerActivityRunRoutes(RouteTable &table, const ScreenServices &services)
{
    table.replace(QStringLiteral("activity_progress"),
                  [services](const Value &arguments) -> QWidget * {
                      // The registry is checked first, so its substitute screen is the one shown
                      // when the window's services are missing too. The software id is read from
                      // the arguments of each opening and may be absent.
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
                      // The references handed over below are taken from these pointers, so both
                      // must be present before the view is made.
                      if (!services.navigator || !services.notify)
                          return screenWithoutWindow("activity_planning");
                      return services.framed(new ActivityPlanningView(
                              ActivityPlanningScreenServices::from(
                                      *services.registry, *services.navigator, *services.notify),
                              activitySoftwareIdOf(arguments)));
                  });
}

} // namespace tarvik
