/*
 * Keeps one waiting action beside a single-shot timer: run replaces the action, and the timeout
 * empties the slot before calling it.
 */
#include "components/layout/debouncer.h"

#include <QTimer>

#include <utility>

namespace tarvik {

Debouncer::Debouncer(int delayMs, QObject *parent)
    : QObject(parent), m_delayMs(delayMs), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Taken out first: the action may give the next one.
        const auto action = std::exchange(m_action, {});
        if (action)
            action();
    });
}

void Debouncer::run(std::function<void()> action)
{
    m_action = std::move(action);
    // Starting an active timer restarts it, so the full delay counts again.
    m_timer->start(m_delayMs);
}

bool Debouncer::isPending() const
{
    return m_timer->isActive();
}

} // namespace tarvik
