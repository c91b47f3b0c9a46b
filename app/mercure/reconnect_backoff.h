#pragma once

// How long a hub client waits before it connects again after a failed connection: about 1 s,
// doubling with each failure in a row up to 30 s, each wait moved by up to a fifth either way so
// that many clients dropped together do not come back together. A "retry" sent by the hub
// replaces the first wait (never below a quarter of a second).

#include <QtGlobal>

#include <functional>

namespace tarvik {

struct ReconnectSettings
{
    int initialMs = 1000;
    int maxMs = 30000;
};

class ReconnectBackoff
{
public:
    using Settings = ReconnectSettings;
    static constexpr int kMinimumRetryMs = 250;

    // `random` gives numbers in [0, 1); the global generator when none is given.
    explicit ReconnectBackoff(Settings settings = Settings(), std::function<double()> random = {});

    // The wait before the next attempt; each call counts one more failure.
    int nextDelayMs();
    // After a successful connection: the next failure waits the first wait again.
    void reset() { m_failures = 0; }
    // The hub's "retry", in milliseconds.
    void setStreamRetry(qint64 ms) { m_streamRetryMs = ms; }
    int failures() const { return m_failures; }

private:
    Settings m_settings;
    std::function<double()> m_random;
    qint64 m_streamRetryMs = 0;
    int m_failures = 0;
};

} // namespace tarvik
