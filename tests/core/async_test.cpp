/*
 * Checks the coroutine helpers: runSync, startDetached, nextSignal and AsyncLock. The small
 * coroutines at the top supply known outcomes, such as a value, a throw before or after the first
 * suspension, or a wait that lasts until a signal comes. The tests start them and let runSync turn
 * the event loop, mostly with a limit of 5000 ms so that a hang becomes a failure.
 */
#include "core/async.h"

#include <gtest/gtest.h>

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <stdexcept>
#include <vector>

using namespace tarvik;

namespace {

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

QCoro::Task<int> answerLater(int value)
{
    co_await delay(1);
    co_return value;
}

QCoro::Task<int> failNow()
{
    throw Failure("now");
    // Never reached, but without a coroutine keyword in the body the exception would leave the
    // call itself instead of being kept in the task.
    co_return 0;
}

QCoro::Task<int> failLater()
{
    co_await delay(1);
    throw Failure("later");
}

// Pending until the gate's name changes; a pending task at exit would be reported as a leak.
QCoro::Task<void> untilOpened(QObject *gate, bool *ended)
{
    co_await nextSignal(gate, &QObject::objectNameChanged);
    *ended = true;
}

QCoro::Task<void> failDetached()
{
    co_await delay(1);
    throw Failure("lost");
}

// Notes its id once the lock is granted. The guard lives to the end of the body, so the lock stays
// held through the delay.
QCoro::Task<void> takeLock(AsyncLock *lock, int id, QList<int> *order, int holdMs)
{
    auto guard = co_await lock->lock();
    order->append(id);
    co_await delay(holdMs);
}

QCoro::Task<void> all(std::vector<QCoro::Task<void>> tasks)
{
    for (auto &t : tasks)
        co_await t;
}

// Collects Qt warnings while it lives and restores the previous handler afterwards. The list is
// static because Qt takes a plain function pointer as handler, so two captures at once would share
// it.
class WarningCapture
{
public:
    WarningCapture()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&WarningCapture::handle);
    }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    static const QStringList &messages() { return s_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            s_messages << message;
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(AsyncTest, RunSyncGivesTheValue)
{
    EXPECT_EQ(runSync(answerLater(42), 5000), 42);
}

TEST(AsyncTest, RunSyncRethrowsTheTasksException)
{
    // One exception is thrown before runSync begins to wait and the other while it waits; both
    // must come out with their own type.
    for (auto make : {&failNow, &failLater}) {
        try {
            runSync(make(), 5000);
            ADD_FAILURE() << "no exception";
        } catch (const Failure &e) {
            EXPECT_TRUE(QByteArray(e.what()) == "now" || QByteArray(e.what()) == "later");
        }
    }
}

TEST(AsyncTest, RunSyncGivesUpAfterItsTimeout)
{
    QObject gate;
    bool ended = false;
    EXPECT_THROW(runSync(untilOpened(&gate, &ended), 20), RunSyncTimeout);
    EXPECT_FALSE(ended);
    // The abandoned task still runs to its end, into the state it shares with runSync.
    gate.setObjectName(QStringLiteral("open"));
    // Waiting here is needed as well as checked: the task writes to the local flag, so it must end
    // before this function returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
}

TEST(AsyncTest, StartDetachedLogsAnEscapingException)
{
    WarningCapture warnings;
    startDetached(failDetached(), "nightly sync");
    // Turns the event loop long enough for the detached task's 1 ms delay to pass and its
    // exception to be logged.
    runSync(delay(20), 5000);
    ASSERT_EQ(warnings.messages().size(), 1);
    EXPECT_TRUE(warnings.messages().first().contains(QStringLiteral("nightly sync")));
    EXPECT_TRUE(warnings.messages().first().contains(QStringLiteral("lost")));
}

TEST(AsyncTest, NextSignalTellsEmissionFromDestructionAndTimeout)
{
    {
        // Two emissions before the waiter resumes: the second must find nothing dangling.
        QObject sender;
        // Listens from the call on, not from the await, so emissions before runSync still count.
        QCoro::Task<bool> wait = nextSignal(&sender, &QObject::objectNameChanged);
        sender.setObjectName(QStringLiteral("a"));
        sender.setObjectName(QStringLiteral("b"));
        EXPECT_TRUE(runSync(std::move(wait), 5000));
        // One more turn of the event loop while the sender is alive, for whatever the second
        // emission may have left to run.
        runSync(delay(0), 5000);
    }
    {
        auto *sender = new QObject;
        QCoro::Task<bool> wait = nextSignal(sender, &QObject::objectNameChanged);
        delete sender;
        EXPECT_FALSE(runSync(std::move(wait), 5000));
    }
    {
        QObject sender;
        // Here nextSignal's own 10 ms limit ends the wait, which gives false just as a destroyed
        // sender does.
        EXPECT_FALSE(runSync(nextSignal(&sender, &QObject::objectNameChanged, 10), 5000));
    }
}

TEST(AsyncTest, LockAdmitsWaitersInArrivalOrder)
{
    AsyncLock lock;
    QList<int> order;
    std::vector<QCoro::Task<void>> tasks;
    // The first holds the lock while the others line up; short holds then let the timers of
    // later arrivals expire first, which must not let them overtake.
    tasks.push_back(takeLock(&lock, 1, &order, 20));
    // The holds are 4, 3, 2 and 1 ms for ids 2 to 5.
    for (int id = 2; id <= 5; ++id)
        tasks.push_back(takeLock(&lock, id, &order, 6 - id));
    // A free lock is granted without a trip through the event loop, so id 1 is noted before
    // anything has been run.
    EXPECT_EQ(order, QList<int>({1}));
    EXPECT_EQ(lock.waiting(), 4);

    runSync(all(std::move(tasks)), 5000);
    EXPECT_EQ(order, QList<int>({1, 2, 3, 4, 5}));
    EXPECT_FALSE(lock.isLocked());
}

TEST(AsyncTest, LockPassesToTheWaiterBeforeALateComer)
{
    AsyncLock lock;
    QList<int> order;
    std::vector<QCoro::Task<void>> tasks;
    {
        // Brings the guard out of the coroutine, so that the test itself holds the lock and
        // chooses when to release it.
        auto holder = runSync([](AsyncLock *l) -> QCoro::Task<AsyncLock::Guard> {
            co_return co_await l->lock();
        }(&lock));
        tasks.push_back(takeLock(&lock, 1, &order, 0));
        holder.unlock();
        // The waiter owns the lock now even though it has not resumed yet.
        EXPECT_TRUE(lock.isLocked());
        // Arrives between the release and the waiter's resumption. If the lock counted as free in
        // that gap, the order would be 2, 1.
        tasks.push_back(takeLock(&lock, 2, &order, 0));
    }
    runSync(all(std::move(tasks)), 5000);
    EXPECT_EQ(order, QList<int>({1, 2}));
    EXPECT_FALSE(lock.isLocked());
}
