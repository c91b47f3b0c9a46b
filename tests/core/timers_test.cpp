/*
 * Checks that manual timers run only when time is advanced, in order of due time, with the clock
 * standing at each callback's own due time while it runs.
 */
#include "core/timers.h"

#include "core/clock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarvik;

TEST(ManualTimers, RunWhatFallsDueInDueOrderWithTheClockAtItsTime)
{
    FixedClock clock(qint64(1'000'000));
    ManualTimers timers(&clock);
    std::vector<std::pair<int, qint64>> ran;
    auto record = [&](int n) {
        return [&, n] {
            ran.emplace_back(n, clock.nowMs());
        };
    };
    timers.singleShot(300, record(1));
    timers.singleShot(100, record(2));
    timers.singleShot(100, record(3));
    // Set while running, and due within the span: runs too.
    timers.singleShot(50, [&] { timers.singleShot(100, record(4)); });
    timers.singleShot(500, record(5));

    // Timer 4 is set at 50 for 100 later, so it falls due at 150, within the span. Timers 2 and 3
    // are both due at 100 and run in the order they were set.
    timers.advance(300);
    EXPECT_EQ(ran,
              (std::vector<std::pair<int, qint64>>{
                      {2, 1'000'100}, {3, 1'000'100}, {4, 1'000'150}, {1, 1'000'300}}));
    EXPECT_EQ(clock.nowMs(), 1'000'300);
    EXPECT_EQ(timers.pending(), 1);

    // Stops one short of 500: the clock moves on although nothing runs.
    timers.advance(199);
    EXPECT_EQ(ran.size(), 4u);
    EXPECT_EQ(clock.nowMs(), 1'000'499);
    timers.advance(1);
    EXPECT_EQ(ran.back(), (std::pair<int, qint64>{5, 1'000'500}));
    EXPECT_EQ(timers.pending(), 0);
}
