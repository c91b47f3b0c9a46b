/*
 * Gives out the time from the device clock, through one constant shared instance, or from a stored
 * date-time that stays put until changed.
 */
#include "core/clock.h"

namespace tarvik {

Clock::~Clock() = default;

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

FixedClock::FixedClock(QDateTime now) : m_now(std::move(now)) { }

FixedClock::FixedClock(qint64 msSinceEpoch)
    : m_now(QDateTime::fromMSecsSinceEpoch(msSinceEpoch)) { }

const Clock &systemClock()
{
    static const SystemClock clock;
    return clock;
}

} // namespace tarvik
