/*
 * Ties two route names to the builders of their screens. Each builder runs when its route is
 * opened: it checks that the parts it needs are there, gathers them with
 * `EquipmentScreenServices::from`, and hands them to the screen with the route's arguments. The
 * registry screen goes into the signed-in frame, while the detail is returned bare.
 */
#include "modules/equipment/equipment_routes.h"

#include "components/routes/route_table.h"
#include "components/routes/screen_routes.h"
#include "modules/equipment/equipment_detail_view.h"
#include "modules/equipment/equipment_services.h"
#include "modules/equipment/equipment_view.h"

namespace tarvik {

// Both builders hold a copy of `services`, because they run after this function has returned. What
// the copy points to must still live when a route is opened.
void registerEquipmentRoutes(RouteTable &table, const ScreenServices &services)
{
    // The equipment registry, inside the signed-in frame.
    table.replace(QStringLiteral("/mm_equipement"),
                  [services](const Value &arguments) -> QWidget * {
                      // A missing part gives a substitute screen naming the route, since the
                      // pointers are dereferenced below.
                      if (!services.registry)
                          return screenWithoutRegistry("/mm_equipement");
                      if (!services.navigator || !services.notify)
                          return screenWithoutWindow("/mm_equipement");
                      return services.framed(new EquipmentView(
                              EquipmentScreenServices::from(*services.registry, *services.navigator,
                                                            *services.notify, services.platform,
                                                            services.webViews,
                                                            equipmentApiHost(services.apiHost)),
                              EquipmentView::menuIdOf(arguments)));
                  });
    // The detail of one equipment, opened from the registry or from a process form.
    table.add(QString::fromLatin1(kEquipmentDetailRoute),
              [services](const Value &arguments) -> QWidget * {
                  if (!services.registry)
                      return screenWithoutRegistry(kEquipmentDetailRoute);
                  if (!services.navigator || !services.notify)
                      return screenWithoutWindow(kEquipmentDetailRoute);
                  // `fromArguments` receives the raw route arguments, whereas the registry screen
                  // is given a menu id already read from them.
                  return EquipmentDetailView::fromArguments(
                          EquipmentScreenServices::from(*services.registry, *services.navigator,
                                                        *services.notify, services.platform,
                                                        services.webViews,
                                                        equipmentApiHost(services.apiHost)),
                          arguments);
              });
}

} // namespace tarvik
