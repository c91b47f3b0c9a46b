/*
 * Two ways to run a callback later: one hands it to Qt's event loop, the other keeps it in a list
 * until advance() moves virtual time to its due point.
 */
#include "core/timers.h"

#include "core/clock.h"

#include <QTimer>

#include <algorithm>

namespace tarvik {

Timers::~Timers() = default;

void EventLoopTimers::singleShot(int ms, std::function<void()> callback)
{
    QTimer::singleShot(ms, [callback = std::move(callback)] { callback(); });
}

void ManualTimers::singleShot(int ms, std::function<void()> callback)
{
    m_asked.push_back(ms);
    // A negative wait counts as zero, yet still waits for advance().
    m_entries.push_back(Entry{m_now + std::max(ms, 0), m_nextOrder++, std::move(callback)});
}

qint64 ManualTimers::nextDueInMs() const
{
    if (m_entries.empty())
        return -1;
    const auto next
            = std::min_element(m_entries.begin(), m_entries.end(),
                               [](const Entry &a, const Entry &b) { return a.due < b.due; });
    return next->due - m_now;
}

void ManualTimers::advance(qint64 ms)
{
    const qint64 end = m_now + std::max<qint64>(ms, 0);
    for (;;) {
        auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                     [](const Entry &a, const Entry &b) {
                                         return a.due != b.due ? a.due < b.due : a.order < b.order;
                                     });
        if (next == m_entries.end() || next->due > end)
            break;
        const qint64 step = next->due - m_now;
        // Taken out before the call, since a callback may add entries and so invalidate `next`.
        std::function<void()> callback = std::move(next->callback);
        m_entries.erase(next);
        m_now += step;
        if (m_clock)
            m_clock->advance(step);
        callback();
    }
    // With a callback due at 30 that sets another 50 ms later, advance(100) moves the clock by 30,
    // 50 and then 20.
    if (m_clock)
        m_clock->advance(end - m_now);
    m_now = end;
}

} // namespace tarvik
