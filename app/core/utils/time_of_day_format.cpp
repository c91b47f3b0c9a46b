/*
 * Converts between a colon-separated text and an optional time of day, with an empty optional
 * standing for both missing and unreadable input.
 */
#include "core/utils/time_of_day_format.h"

#include <QStringList>

namespace tarvik {

std::optional<TimeOfDay> stringToTimeOfDay(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QStringList parts = text->split(u':');
    if (parts.size() < 2)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    // toInt accepts a sign, so "-1:30" passes this step and is refused by the range check.
    const int hour = parts.at(0).toInt(&hourOk, 10);
    const int minute = parts.at(1).toInt(&minuteOk, 10);
    if (!hourOk || !minuteOk)
        return std::nullopt;
    // A time of day cannot hold 25:70; such a text is as unreadable as one with letters.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return TimeOfDay{hour, minute};
}

std::optional<QString> timeOfDayToString(const std::optional<TimeOfDay> &time)
{
    if (!time)
        return std::nullopt;
    // Width 2 with "0" as fill turns 7 and 5 into "07:05".
    return QStringLiteral("%1:%2")
            .arg(time->hour, 2, 10, QLatin1Char('0'))
            .arg(time->minute, 2, 10, QLatin1Char('0'));
}

} // namespace tarvik
