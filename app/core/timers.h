#pragma once

// Delayed work. Code that acts later asks a Timers, so tests can run it in virtual time.

#include <QtGlobal>

#include <functional>
#include <vector>

namespace tarvik {

class FixedClock;

class Timers
{
public:
    virtual ~Timers();
    // Runs `callback` once, from the event loop, after `ms` milliseconds. Not cancellable: the
    // callback must check what it needs when it runs.
    virtual void singleShot(int ms, std::function<void()> callback) = 0;
};

// Qt's timers on the current thread's event loop.
class EventLoopTimers final : public Timers
{
public:
    void singleShot(int ms, std::function<void()> callback) override;
};

// Timers that fire only when time is advanced by hand; the clock, when given, moves along.
class ManualTimers final : public Timers
{
public:
    explicit ManualTimers(FixedClock *clock = nullptr) : m_clock(clock) { }

    void singleShot(int ms, std::function<void()> callback) override;

    // Moves time forward by `ms`, running each callback that falls due, in due order (those due
    // together in the order they were set), with the clock at its due time. Callbacks set by a
    // callback run too when they fall due within the span.
    void advance(qint64 ms);
    // Callbacks set and not run yet.
    qsizetype pending() const { return static_cast<qsizetype>(m_entries.size()); }
    qint64 elapsedMs() const { return m_now; }
    // How far off the next callback falls due; -1 when none is set.
    qint64 nextDueInMs() const;
    // Every wait asked so far, in order, run or not.
    const std::vector<int> &asked() const { return m_asked; }
    void forgetAsked() { m_asked.clear(); }

private:
    struct Entry
    {
        qint64 due;
        quint64 order;
        std::function<void()> callback;
    };

    FixedClock *m_clock;
    qint64 m_now = 0;
    quint64 m_nextOrder = 0;
    std::vector<Entry> m_entries;
    std::vector<int> m_asked;
};

} // namespace tarvik
