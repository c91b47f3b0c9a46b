/*
 * Checks how Storage orders and reports its work by placing it over SlowStore, a fake credential
 * store kept in memory. A test starts several Storage coroutines, lets runSync drive the event
 * loop until they have ended, and then compares the store's event list and its values with what
 * should have happened. Writes go to the store one after another, while reads, presence tests and
 * removals go straight to it. The last test uses the process-wide instance, which has to be given
 * its store before it is first used.
 */
#include "config/secure_storage.h"

#include "core/async.h"
#include "platform/platform_error.h"
#include "platform/secure_store.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QHash>

#include <optional>
#include <stdexcept>

using namespace tarvik;
using tarvik::testing::LogCapture;

namespace {

// A store whose writes take a while, as the system keychain's do, and that writes down when
// each operation starts and ends.
class SlowStore final : public SecureCredentialStore
{
public:
    QHash<QString, QString> values;
    QStringList events;
    // Looked up when a write reaches the store, so a change touches only the writes that have not
    // started there yet.
    int writeMs = 30;
    QString failingValue; // a write of this value fails
    bool failReads = false;
    bool failRemoves = false;

    // The event is noted before the failure is raised, so a failing read leaves its trace too. An
    // absent key gives nullopt, which stays distinct from a stored empty string.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        events.append(QStringLiteral("read ") + key);
        if (failReads)
            throw PlatformError(QStringLiteral("otherError"), QStringLiteral("read failed"));
        const auto it = values.constFind(key);
        co_return it == values.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    // Key and value are taken by value because the body goes on after the delay, when references
    // to a caller's temporaries would dangle.
    QCoro::Task<void> write(QString key, QString value) override
    {
        events.append(QStringLiteral("start ") + value);
        co_await delay(writeMs);
        // Decided after the delay and before the insert: a refused write takes as long as a good
        // one and leaves the stored value as it was.
        if (value == failingValue) {
            events.append(QStringLiteral("fail ") + value);
            throw PlatformError(QStringLiteral("otherError"), QStringLiteral("write failed"));
        }
        values.insert(key, value);
        events.append(QStringLiteral("end ") + value);
    }
    // Has no suspension point, so the removal is finished by the time the call returns. The
    // co_return makes this a coroutine, and so the exception is kept in the task until somebody
    // awaits it.
    QCoro::Task<void> remove(QString key) override
    {
        events.append(QStringLiteral("remove ") + key);
        if (failRemoves)
            throw PlatformError(QStringLiteral("otherError"), QStringLiteral("remove failed"));
        values.remove(key);
        co_return;
    }
};

// Runs the tasks side by side, as callers on the event loop do, until all have ended.
QCoro::Task<void> all(std::vector<QCoro::Task<void>> tasks)
{
    // QCoro tasks start when they are called, so these are already under way and the loop only
    // collects their ends. The first one to throw ends the loop, and those after it are not
    // awaited.
    for (auto &task : tasks)
        co_await task;
}

// Notes the end of the read in the store's own event list, so that it can be placed against the
// store's events. The storage and both pointers must outlive the task.
QCoro::Task<void> readInto(Storage &storage, QString key, std::optional<QString> *out,
                           QStringList *events)
{
    *out = co_await storage.read(std::move(key));
    events->append(QStringLiteral("read done"));
}

} // namespace

TEST(Storage, WritesRunOneAtATimeInCallOrder)
{
    SlowStore store;
    Storage storage(store);
    // The first write would end last if they overlapped.
    std::vector<QCoro::Task<void>> writes;
    writes.push_back(storage.write(QStringLiteral("user"), QStringLiteral("first")));
    // The first write is already in its 30 ms delay, which this no longer changes. The other two
    // will find 0, so without a queue they would overtake it.
    store.writeMs = 0;
    writes.push_back(storage.write(QStringLiteral("user"), QStringLiteral("second")));
    writes.push_back(storage.write(QStringLiteral("user"), QStringLiteral("third")));
    runSync(all(std::move(writes)));

    EXPECT_EQ(store.events,
              QStringList({"start first", "end first", "start second", "end second", "start third",
                           "end third"}));
    EXPECT_EQ(runSync(storage.read(QStringLiteral("user"))), QStringLiteral("third"));
}

TEST(Storage, AFailedWriteIsReportedAndTheNextOneStillRuns)
{
    SlowStore store;
    store.failingValue = QStringLiteral("refused");
    Storage storage(store);
    LogCapture log;
    std::vector<QCoro::Task<void>> writes;
    writes.push_back(storage.write(QStringLiteral("token"), QStringLiteral("refused")));
    writes.push_back(storage.write(QStringLiteral("token"), QStringLiteral("kept")));
    // Storage logs the store's exception and ends the write's task normally. Had it passed the
    // exception on, the wait would have stopped at the first task.
    EXPECT_NO_THROW(runSync(all(std::move(writes))));

    EXPECT_EQ(store.events,
              QStringList({"start refused", "fail refused", "start kept", "end kept"}));
    // The line joins the error's code and its message: "otherError" and "write failed".
    EXPECT_EQ(log.messages("tarvik.store"),
              QStringList({"Error writing to secure storage: otherError: write failed"}));
    EXPECT_EQ(store.values.value(QStringLiteral("token")), QStringLiteral("kept"));
}

TEST(Storage, ReadsGiveNothingForAnAbsentKeyOrAFailingStore)
{
    SlowStore store;
    Storage storage(store);
    EXPECT_EQ(runSync(storage.read(QStringLiteral("never"))), std::nullopt);

    store.values.insert(QStringLiteral("user"), QStringLiteral("record"));
    store.failReads = true;
    LogCapture log;
    // The store throws here although the key is present. To the caller of read this looks the same
    // as an absent key.
    EXPECT_EQ(runSync(storage.read(QStringLiteral("user"))), std::nullopt);
}

TEST(Storage, PresenceAndRemovalFailuresReachTheCaller)
{
    SlowStore store;
    Storage storage(store);
    store.values.insert(QStringLiteral("user"), QStringLiteral("record"));
    EXPECT_TRUE(runSync(storage.containsKey(QStringLiteral("user"))));
    EXPECT_FALSE(runSync(storage.containsKey(QStringLiteral("other"))));
    runSync(storage.remove(QStringLiteral("user")));
    EXPECT_FALSE(store.values.contains(QStringLiteral("user")));

    store.failReads = true;
    store.failRemoves = true;
    // Failing reads make the presence test throw, because it asks the store through read. Unlike
    // Storage::read, it does not turn the error into an answer, so "absent" and "unknown" stay
    // apart.
    EXPECT_THROW(runSync(storage.containsKey(QStringLiteral("user"))), PlatformError);
    EXPECT_THROW(runSync(storage.remove(QStringLiteral("user"))), PlatformError);
}

TEST(Storage, ReadsPresenceTestsAndRemovalsDoNotWaitForQueuedWrites)
{
    SlowStore store;
    store.values.insert(QStringLiteral("user"), QStringLiteral("old"));
    Storage storage(store);
    std::vector<QCoro::Task<void>> tasks;
    // Reaches the store at once and stays in its delay while the tasks below are started. The
    // second write has to wait for it.
    tasks.push_back(storage.write(QStringLiteral("user"), QStringLiteral("new")));
    tasks.push_back(storage.write(QStringLiteral("other"), QStringLiteral("queued")));
    std::optional<QString> seen;
    tasks.push_back(readInto(storage, QStringLiteral("user"), &seen, &store.events));
    tasks.push_back(storage.remove(QStringLiteral("gone")));
    bool present = false;
    // The lambda captures nothing and takes parameters instead: the closure is gone at the end of
    // this statement, while parameters live on in the coroutine's frame.
    tasks.push_back([](Storage &s, bool *out) -> QCoro::Task<void> {
        *out = co_await s.containsKey(QStringLiteral("user"));
    }(storage, &present));
    runSync(all(std::move(tasks)));

    // SlowStore inserts a value only after its delay, so a read during the write still finds the
    // old one.
    EXPECT_EQ(seen, QStringLiteral("old"));
    EXPECT_TRUE(present);
    // All three ran while the first write was still under way.
    const qsizetype firstEnd = store.events.indexOf(QStringLiteral("end new"));
    // indexOf gives -1 for an event that never came, and the comparisons below would then mean
    // nothing.
    ASSERT_GE(firstEnd, 0);
    EXPECT_LT(store.events.indexOf(QStringLiteral("read done")), firstEnd);
    EXPECT_LT(store.events.indexOf(QStringLiteral("remove gone")), firstEnd);
    // One read comes from storage.read and the other from containsKey. Checking the last of them
    // against the write's end covers both.
    EXPECT_EQ(store.events.count(QStringLiteral("read user")), 2);
    EXPECT_LT(store.events.lastIndexOf(QStringLiteral("read user")), firstEnd);
}

TEST(Storage, TheSharedInstanceUsesThePlatformStoreGivenBeforeItsFirstUse)
{
    // The shared instance lives to the end of the process, and so must its store.
    static SlowStore store;
    store.writeMs = 0;
    // Must come before anything in this process calls Storage::shared(), since the store can't be
    // exchanged afterwards, as the last check shows.
    Storage::setPlatformStore(&store);
    runSync(Storage::shared().write(QStringLiteral("deviceToken"), QStringLiteral("t")));
    EXPECT_EQ(store.values.value(QStringLiteral("deviceToken")), QStringLiteral("t"));
    EXPECT_THROW(Storage::setPlatformStore(nullptr), std::logic_error);
}
