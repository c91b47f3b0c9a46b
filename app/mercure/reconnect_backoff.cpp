/*
 * Works out the wait before each new connection from a first wait, the count of attempts since the
 * last reset and a random factor.
 */
#include "mercure/reconnect_backoff.h"

#include <QRandomGenerator>

#include <algorithm>
#include <limits>

namespace tarvik {

ReconnectBackoff::ReconnectBackoff(Settings settings, std::function<double()> random)
    : m_settings(settings), m_random(std::move(random))
{
    if (!m_random)
        m_random = [] {
            return QRandomGenerator::global()->generateDouble();
        };
}

void ReconnectBackoff::setStreamRetry(qint64 ms)
{
    // Clamped while still 64 bits wide: a hub's "retry" may be any string of digits.
    const qint64 ceiling = std::max(m_settings.maxMs, kMinimumRetryMs);
    // With the default settings 100 becomes 250 and 60000 becomes 30000; zero or less goes back to
    // the settings' first wait.
    m_streamRetryMs = ms <= 0 ? 0 : int(std::clamp<qint64>(ms, kMinimumRetryMs, ceiling));
}

int ReconnectBackoff::reconnectionMs() const
{
    return m_streamRetryMs > 0 ? m_streamRetryMs : m_settings.initialMs;
}

int ReconnectBackoff::nextDelayMs()
{
    const double base = double(reconnectionMs());
    const double cap = std::max(double(m_settings.maxMs), base);
    double delay = base;
    // Stops at the cap, so a large count costs no more steps: 1000 ms after three failures is
    // 8000, after five 30000.
    for (int i = 0; i < m_failures && delay < cap; ++i)
        delay *= 2;
    delay = std::min(delay, cap);
    if (m_failures < std::numeric_limits<int>::max())
        ++m_failures;
    const double jitter = 0.8 + 0.4 * std::clamp(m_random(), 0.0, 1.0);
    return int(std::clamp(delay * jitter, 1.0, cap));
}

int ReconnectBackoff::nextDelayAfterEndMs()
{
    // Jitter alone could turn 1000 into 800; this lifts it back to 1000.
    return std::max(nextDelayMs(), reconnectionMs());
}

} // namespace tarvik
