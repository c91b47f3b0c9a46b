#pragma once

// The activity repositories keep the box "activity" up to date with what the server sends. The
// writes are started and not awaited: a failed write goes to the store's write reports and never
// fails the server call.

#include "models/activity/activity.h"

namespace tarvik {

class ActivityBox;

// Replaces any stored record of the activity's id.
void storeActivity(ActivityBox &box, const Activity &activity);
// Leaves an activity already stored (perhaps enriched with readings) untouched.
void storeActivityIfAbsent(ActivityBox &box, const Activity &activity);

} // namespace tarvik
