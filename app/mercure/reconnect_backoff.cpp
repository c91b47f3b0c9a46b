#include "mercure/reconnect_backoff.h"

#include <QRandomGenerator>

#include <algorithm>

namespace tarvik {

ReconnectBackoff::ReconnectBackoff(Settings settings, std::function<double()> random)
    : m_settings(settings), m_random(std::move(random))
{
    if (!m_random)
        m_random = [] {
            return QRandomGenerator::global()->generateDouble();
        };
}

int ReconnectBackoff::nextDelayMs()
{
    const double base = m_streamRetryMs > 0
            ? double(std::max<qint64>(m_streamRetryMs, kMinimumRetryMs))
            : double(m_settings.initialMs);
    const double cap = std::max(double(m_settings.maxMs), base);
    double delay = base;
    for (int i = 0; i < m_failures && delay < cap; ++i)
        delay *= 2;
    delay = std::min(delay, cap);
    ++m_failures;
    const double jitter = 0.8 + 0.4 * std::clamp(m_random(), 0.0, 1.0);
    return int(std::clamp(delay * jitter, 1.0, cap));
}

} // namespace tarvik
