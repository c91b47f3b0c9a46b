#pragma once

// Every feature's routes and parts, registered in one place. A feature that lands writes its
// own registration file beside its screens and adds its call here, in the table's order:
//
//     void registerEquipmentRoutes(RouteTable &table, const ScreenServices &services)
//     {
//         table.add(QString::fromLatin1(kEquipmentDetailRoute),
//                   [services](const Value &arguments) -> QWidget * {
//                       if (!services.registry)
//                           return screenWithoutRegistry(kEquipmentDetailRoute);
//                       ...
//                   });
//     }
//
// A menu entry's screen takes the place of its stand-in (RouteTable::replace), which keeps the
// menu's order. A route another feature opens gets its name, and its arguments, in
// components/routes/screen_routes.h. A widget offered to other features' screens is a part
// (components/routes/screen_parts.h), added in registerFeatureParts.

namespace tarvik {

class RouteTable;
class ScreenParts;
struct ScreenServices;

void registerFeatureRoutes(RouteTable &table, const ScreenServices &services);

void registerFeatureParts(ScreenParts &parts);

} // namespace tarvik
