#pragma once

// Holds back a typed value until the user pauses: only the last value of a burst is delivered,
// one delay after it arrived. A value still waiting when the owner goes away is delivered then,
// so that a step change or a close never loses what was typed.

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

namespace tarvik {

template<class T>
class ValueDebounce
{
public:
    // `callback` is kept for the object's life; later ones are not taken.
    ValueDebounce(int delayMs, std::function<void(const T &)> callback)
        : m_callback(std::move(callback))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(delayMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { deliver(); });
    }
    ~ValueDebounce() { flush(); }
    ValueDebounce(const ValueDebounce &) = delete;
    ValueDebounce &operator=(const ValueDebounce &) = delete;

    // Restarts the delay with this value.
    void onChanged(T value)
    {
        m_pending = std::move(value);
        m_timer.start();
    }
    // Delivers the waiting value now, if any.
    void flush()
    {
        if (m_pending)
            deliver();
    }
    // Forgets the waiting value.
    void cancel()
    {
        m_timer.stop();
        m_pending.reset();
    }
    bool isPending() const { return m_pending.has_value(); }
    int delayMs() const { return m_timer.interval(); }

private:
    void deliver()
    {
        m_timer.stop();
        std::optional<T> value = std::exchange(m_pending, std::nullopt);
        if (value && m_callback)
            m_callback(*value);
    }

    std::function<void(const T &)> m_callback;
    QTimer m_timer;
    std::optional<T> m_pending;
};

} // namespace tarvik
