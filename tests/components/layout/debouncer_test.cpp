/*
 * Checks that a new action replaces the waiting one and restarts the delay, that an action may
 * schedule its successor, and that destroying the debouncer drops what is pending.
 */
#include "components/layout/debouncer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

using namespace tarvik;

TEST(Debouncer, OfABurstOnlyTheLastActionRunsOneDelayAfterIt)
{
    Debouncer debouncer(120);
    QStringList ran;
    debouncer.run([&] { ran.append(QStringLiteral("first")); });
    QTest::qWait(40);
    EXPECT_TRUE(ran.isEmpty());
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    debouncer.run([&] { ran.append(QStringLiteral("second")); });
    QTRY_VERIFY_WITH_TIMEOUT(!ran.isEmpty(), 5000);
    // The clock starts just before the second run(). A delay still counted from the first would
    // end after about 120 - 40 = 80 ms.
    EXPECT_GE(sinceSecond.elapsed(), 120);
    EXPECT_EQ(ran, QStringList{"second"});
    EXPECT_FALSE(debouncer.isPending());
}

TEST(Debouncer, AnActionCanGiveTheNextOne)
{
    Debouncer debouncer(1);
    int runs = 0;
    debouncer.run([&] {
        ++runs;
        // Scheduled while the outer action is still running, so finishing that action must not
        // clear the new one.
        debouncer.run([&] { ++runs; });
    });
    QTRY_COMPARE_WITH_TIMEOUT(runs, 2, 5000);
}

TEST(Debouncer, APendingActionGoesWithTheDebouncer)
{
    bool ran = false;
    {
        Debouncer debouncer(1);
        debouncer.run([&] { ran = true; });
        EXPECT_TRUE(debouncer.isPending());
    }
    // Well past the 1 ms delay: an action that outlived its debouncer would have run by now.
    QTest::qWait(20);
    EXPECT_FALSE(ran);
}
