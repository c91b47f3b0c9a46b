#pragma once

#include "core/time_of_day.h"

#include <QString>

#include <optional>

namespace tarvik {

// "7:5", "07:30" or "07:30:15" (further parts ignored) as a time of day. None for none, for "",
// for fewer than two parts, for a part that is not a decimal integer, and for an hour or minute
// outside 0-23 / 0-59.
std::optional<TimeOfDay> stringToTimeOfDay(const std::optional<QString> &text);

// "HH:mm" with leading zeros; none for none.
std::optional<QString> timeOfDayToString(const std::optional<TimeOfDay> &time);

} // namespace tarvik
