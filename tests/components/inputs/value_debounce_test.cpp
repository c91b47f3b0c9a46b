/*
 * Checks when a debounced value reaches its callback: after the delay, on flush(), or when the
 * debouncer is destroyed, and not after cancel(). Deliveries go into a list, so a lost or repeated
 * one shows. Tests that must not depend on the timer use a delay of 10 seconds.
 */
#include "components/inputs/value_debounce.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tarvik;

namespace {

// Runs the event loop in 5 ms slices until done() holds or the time is up. The final done() also
// counts a condition met in the last slice.
bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(5);
    return done();
}

} // namespace

TEST(ValueDebounce, ABurstDeliversItsLastValueOnce)
{
    QStringList got;
    ValueDebounce<QString> debounce(30, [&](const QString &v) { got.append(v); });
    for (const char *v : {"a", "ab", "abc"})
        debounce.onChanged(QString::fromLatin1(v));
    EXPECT_TRUE(got.isEmpty());
    ASSERT_TRUE(waitFor([&] { return !got.isEmpty(); }));
    // Twice the 30 ms delay, so a second delivery would have arrived by now.
    QTest::qWait(60);
    EXPECT_EQ(got, QStringList{"abc"});
    EXPECT_FALSE(debounce.isPending());
}

TEST(ValueDebounce, AValueStillWaitingIsDeliveredWhenItsOwnerGoes)
{
    QStringList got;
    auto debounce = std::make_unique<ValueDebounce<QString>>(
            10'000, [&](const QString &v) { got.append(v); });
    debounce->onChanged(QStringLiteral("typed"));
    debounce.reset();
    EXPECT_EQ(got, QStringList{"typed"});
}

TEST(ValueDebounce, CancelDropsAndFlushDeliversNow)
{
    QStringList got;
    ValueDebounce<QString> debounce(10'000, [&](const QString &v) { got.append(v); });
    debounce.onChanged(QStringLiteral("dropped"));
    debounce.cancel();
    debounce.onChanged(QStringLiteral("now"));
    debounce.flush();
    // The first flush left nothing waiting, so this one must not deliver "now" again.
    debounce.flush();
    EXPECT_EQ(got, QStringList{"now"});
}
