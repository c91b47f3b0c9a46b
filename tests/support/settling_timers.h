#pragma once

// Virtual time for code that also waits on the network. Time moves on to the next timer only
// once the code under test has settled (the server and the code have nothing under way), so
// what the timers lead to is the same on any machine, however slow.

#include "core/timers.h"

#include <functional>

namespace tarvik::testing {

class SettlingTimers final : public Timers
{
public:
    // How far a wait moves virtual time at most, unless told.
    static constexpr qint64 kHorizonMs = 300'000;

    // `settled`: nothing under way but timers; the event loop turns until it holds.
    explicit SettlingTimers(std::function<bool()> settled);

    void singleShot(int ms, std::function<void()> callback) override;

    // Runs what falls due within `horizonMs`, a timer at a time, each once the code has settled,
    // until `condition` holds on settled code. With no timer left within it, waits a few seconds
    // for something outside the timers (a reset connection, an event on its way) to set one or
    // to make the condition hold.
    bool runUntil(const std::function<bool()> &condition, qint64 horizonMs = kHorizonMs);
    // Runs every timer that falls due within `ms`, each once the code has settled. False when
    // the code does not settle.
    bool runFor(qint64 ms);

    // The waits asked so far, in order.
    const std::vector<int> &asked() const { return m_timers.asked(); }
    qint64 elapsedMs() const { return m_timers.elapsedMs(); }

private:
    bool settle() const;
    // The next timer falls due by `end` (virtual time).
    bool dueBy(qint64 end) const;
    void runNext();

    std::function<bool()> m_settled;
    ManualTimers m_timers;
};

} // namespace tarvik::testing
