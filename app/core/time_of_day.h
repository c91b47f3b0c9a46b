#pragma once

#include <QtGlobal>

namespace tarvik {

// A time of day without date or zone, as the form elements and the store use it.
struct TimeOfDay
{
    int hour = 0; // 0 to 23
    int minute = 0; // 0 to 59

    friend bool operator==(const TimeOfDay &, const TimeOfDay &) = default;
};

} // namespace tarvik
