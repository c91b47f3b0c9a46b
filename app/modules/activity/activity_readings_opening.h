#pragma once

// How the equipment screen of an activity opens the readings screen of one of its equipment,
// without knowing that screen: the routes hand it a builder. The screen shows in a reading
// panel, half of a wide window, or over the whole width of a phone.

#include "components/layout/next_screen.h"
#include "models/activity/activity.h"

#include <functional>

class QWidget;

namespace tarvik::activity_setup {

struct ActivityReadingsRequest
{
    ActivityEquipment equipment;
    bool activityValid = false;
    // A side panel over a wide window (a desktop, a tablet held sideways).
    bool panel = false;
    // Closes the panel.
    PageCloser close = {};
};

// Makes the readings screen for the request; null when it cannot.
using ActivityReadingsScreen = std::function<QWidget *(const ActivityReadingsRequest &)>;

// The share of a wide window the readings panel takes.
inline constexpr double kReadingsPanelWidthFactor = 0.5;

} // namespace tarvik::activity_setup
