#pragma once

#include "components/layout/next_screen.h"
#include "models/activity/activity.h"

#include <functional>

class QWidget;

namespace tarvik {

class RouteTable;
struct ScreenServices;

// Makes the readings screen of an activity equipment (a page, or a panel with `panel`); null
// before the root view's holders and the window's navigator and notices are there.
using ActivityReadingsBuilder = std::function<QWidget *(
        const ActivityEquipment &equipment, bool activityValid, bool panel, PageCloser close)>;
ActivityReadingsBuilder activityReadingsBuilder(const ScreenServices &services);

// The runs of activities ("activity_progress") and their planning ("activity_planning"), in
// the signed-in frame.
void registerActivityRunRoutes(RouteTable &table, const ScreenServices &services);

} // namespace tarvik
