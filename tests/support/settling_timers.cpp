/*
 * Steps a manual clock in turn with the real event loop. Both run loops settle the code first,
 * then jump to the next timer if it falls within a virtual deadline fixed at the start, and return
 * false once settling takes too long.
 */
#include "support/settling_timers.h"

#include "support/fake_server/fake_server.h"

namespace tarvik::testing {

namespace {

// Real time given to the code to settle, or to what comes from outside the timers.
constexpr int kSettleMs = 5000;

} // namespace

SettlingTimers::SettlingTimers(std::function<bool()> settled) : m_settled(std::move(settled)) { }

void SettlingTimers::singleShot(int ms, std::function<void()> callback)
{
    m_timers.singleShot(ms, std::move(callback));
}

bool SettlingTimers::settle() const
{
    return FakeServer::waitUntil(m_settled, kSettleMs);
}

bool SettlingTimers::dueBy(qint64 end) const
{
    // The due time is relative, and a negative one counts as nothing due: at 200 elapsed, a timer
    // due in 50 meets an end of 250.
    const qint64 next = m_timers.nextDueInMs();
    return next >= 0 && m_timers.elapsedMs() + next <= end;
}

void SettlingTimers::runNext()
{
    m_timers.advance(m_timers.nextDueInMs());
}

bool SettlingTimers::runUntil(const std::function<bool()> &condition, qint64 horizonMs)
{
    const qint64 end = m_timers.elapsedMs() + horizonMs;
    for (;;) {
        if (!settle())
            return false;
        if (condition())
            return true;
        if (dueBy(end)) {
            runNext();
            continue;
        }
        const bool moved = FakeServer::waitUntil(
                [&] { return condition() || (m_settled() && dueBy(end)); }, kSettleMs);
        if (!moved)
            return false;
    }
}

bool SettlingTimers::runFor(qint64 ms)
{
    const qint64 end = m_timers.elapsedMs() + ms;
    for (;;) {
        if (!settle())
            return false;
        if (!dueBy(end))
            break;
        runNext();
    }
    // Covers the stretch after the last timer: for 100 ms with timers at 30 and 80, the remaining
    // 20.
    m_timers.advance(end - m_timers.elapsedMs());
    return true;
}

} // namespace tarvik::testing
