#include "modules/process/process_routes.h"

#include "components/routes/route_table.h"
#include "components/routes/screen_routes.h"
#include "components/shared/splash_view.h"
#include "core/log.h"
#include "modules/process/process_model_view.h"

namespace tarvik {

void registerProcessRoutes(RouteTable &table, const ScreenServices &services,
                           ProcessRouteWiring wiring)
{
    // An open process: {"processId": id} and, optionally, "pageId", "companyId", "parentId",
    // "validateStep" and "fromPage".
    table.add(QString::fromLatin1(kProcessScreenRoute),
              [services, wiring](const Value &arguments) -> QWidget * {
                  if (!services.registry)
                      return screenWithoutRegistry(kProcessScreenRoute);
                  if (!services.navigator || !services.notify)
                      return screenWithoutWindow(kProcessScreenRoute);
                  const std::optional<ProcessScreenArguments> opened
                          = ProcessScreenArguments::from(arguments);
                  if (!opened) {
                      qCWarning(lcUi) << "No process id for the process screen - the splash shows";
                      return new SplashView;
                  }
                  ProcessScreenServices screen
                          = ProcessScreenServices::from(*services.registry, *services.navigator,
                                                        *services.notify, services.translations);
                  // Read at each opening, not at registration, so a conversation route added to
                  // the table later still counts.
                  screen.chatAvailable = wiring.chatRoute && *wiring.chatRoute;
                  // Must run before the move below, which hands screen.form over to the view.
                  if (wiring.wireMedia)
                      wiring.wireMedia(screen.form, services);
                  return new ProcessModelView(std::move(screen), *opened);
              });
}

} // namespace tarvik
