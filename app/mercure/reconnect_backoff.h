#pragma once

// How long a hub client waits before it connects again: about 1 s, doubling with each attempt in
// a row that brought no event, up to 30 s, each wait moved by up to a fifth either way so that
// many clients dropped together do not come back together. A "retry" sent by the hub replaces
// the first wait (never below a quarter of a second, never above the ceiling).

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

    // The wait before the next attempt; each call counts one more attempt without an event.
    int nextDelayMs();
    // The same, never shorter than the first wait: after a stream the hub ended itself, which
    // asks to be left alone for the reconnection time.
    int nextDelayAfterEndMs();
    // The first wait, without jitter: the hub's "retry" or the settings' first wait.
    int reconnectionMs() const;
    // After a connection that brought an event: the next wait is the first wait again.
    void reset() { m_failures = 0; }
    // The hub's "retry", in milliseconds, whatever its size.
    void setStreamRetry(qint64 ms);
    int failures() const { return m_failures; }

private:
    Settings m_settings;
    std::function<double()> m_random;
    int m_streamRetryMs = 0;
    int m_failures = 0;
};

} // namespace tarvik
