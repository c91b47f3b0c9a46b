#pragma once

// The time source. Code that stamps records or makes local ids asks a Clock, so tests can fix
// the time.

#include <QDateTime>

namespace tarvik {

class Clock
{
public:
    virtual ~Clock();
    // Local time, as the user's device shows it.
    virtual QDateTime now() const = 0;
    // Milliseconds since the epoch.
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
};

// The program's one system clock, for holders that are not handed another.
const Clock &systemClock();

// A clock that moves only when told to.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime now);
    // Local time at the given milliseconds since the epoch.
    explicit FixedClock(qint64 msSinceEpoch);

    QDateTime now() const override { return m_now; }
    void set(QDateTime now) { m_now = std::move(now); }
    void advance(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

} // namespace tarvik
