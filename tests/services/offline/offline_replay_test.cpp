/*
 * Checks the engine that replays work queued offline, with two scripted queues over a temporary
 * store and no server at all. The fixture registers a creation queue and a work queue and signs in
 * user 7. A test queues entries, calls settle() so that the replay hears of the box writes, runs
 * it, then compares the summary, the queues' logs of sends and the entries left. The answer
 * function of a queue stands for the server and may be swapped between runs.
 */
#include "services/offline/offline_replay.h"

#include "core/async.h"
#include "storages/abstract_box.h"
#include "support/test_store.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tarvik;
using namespace tarvik::offline;

namespace {

// A queue kept in an untyped box of the layout: each entry names the process it is about and,
// for a creation, the local id it creates. The server's answer to each entry is scripted.
class ScriptedQueue final : public ReplayQueue
{
public:
    ScriptedQueue(QString box, QString name) : m_box(std::move(box)), m_name(std::move(name)) { }

    // Accepts everything until a test replaces it. send() logs before it asks, so refused and kept
    // attempts show in sentLog too.
    std::function<WorkOutcome(const ValueMap &entry)> answer = [](const ValueMap &) {
        return WorkOutcome::sent();
    };
    // One "key@process" text per attempt. The process is the one stored at the moment of sending,
    // so "1@2001123" proves that the local id 2000123 had been replaced by then.
    QStringList sentLog;
    QList<std::pair<WorkRef, qint64>> replaced;

    Box &box() const { return boxStore().box(m_box, BoxKind::untyped()); }
    // Queuing under a key already in use replaces the entry, which is how tests edit queued work.
    // A creation is queued as (local, 0, local): it is about process 0 and creates the local id.
    void queue(qint64 key, qint64 process, std::optional<qint64> creates = std::nullopt)
    {
        ValueMap entry{{"process", process}};
        if (creates)
            entry.insert("creates", *creates);
        finishNow(box().put(MapKey(key), Value(std::move(entry))));
    }

    QString name() const override { return m_name; }
    QString title() const override { return QStringLiteral("Essais"); }
    bool createsEntities() const override { return true; }
    QStringList boxes() const override { return {m_box}; }
    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        for (const MapKey &key : box().keys()) {
            const Value v = box().get(key);
            QueuedWork w;
            w.key = key;
            w.stored = v;
            w.label = QStringLiteral("entrée %1").arg(key.toInt());
            w.about.append(WorkRef{kProcessWork, v["process"].toInt()});
            // An entry without "creates" yields no int here, so the work is not taken for a
            // creation.
            if (v["creates"].isInt())
                w.creates = WorkRef{kProcessWork, v["creates"].toInt()};
            out.append(w);
        }
        return out;
    }
    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        // The entry is read again instead of using the copy in `work`, which may date from before
        // replaceId() rewrote the box. An entry deleted meanwhile is answered as gone and leaves
        // no trace in sentLog.
        const std::optional<Value> now = box().find(work.key);
        if (!now)
            co_return WorkOutcome::gone();
        const ValueMap entry = now->toMap();
        sentLog.append(
                QStringLiteral("%1@%2").arg(work.key.toInt()).arg(entry.value("process").toInt()));
        WorkOutcome o = answer(entry);
        // Only accepted work leaves the box; refused or kept work stays for a later run. Unless
        // the script chose an id, a creation gets its local id plus 1000, so 2000123 becomes
        // 2001123.
        if (o.result == WorkResult::sent) {
            co_await box().deleteKey(work.key);
            if (entry.value("creates").isInt() && !o.createdId)
                o.createdId = entry.value("creates").toInt() + 1000;
        }
        co_return o;
    }
    QCoro::Task<void> replaceId(WorkRef local, qint64 server) override
    {
        replaced.append({local, server});
        for (const MapKey &key : box().keys()) {
            ValueMap entry = box().get(key).toMap();
            // Entries keep their key; just the process they are about changes. The "creates" field
            // is left as it is.
            if (entry.value("process") == Value(local.id)) {
                entry.insert("process", server);
                co_await box().put(key, Value(std::move(entry)));
            }
        }
    }
    QCoro::Task<void> discard(QueuedWork work) override { co_await box().deleteKey(work.key); }

private:
    QString m_box;
    QString m_name;
};

class OfflineReplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = tarvik::testing::openTestStore(m_dir.path());
        // The queues look their box up in the current store on every call, so the store has to be
        // in place before a test queues anything.
        m_use = std::make_unique<ScopedBoxStore>(*m_store);
        creations = std::make_shared<ScriptedQueue>(QStringLiteral("processCreation"),
                                                    QStringLiteral("creations"));
        work = std::make_shared<ScriptedQueue>(QStringLiteral("processAction"),
                                               QStringLiteral("work"));
        replay = std::make_unique<OfflineReplay>();
        // Added in the reverse of their order numbers: creations, at 10, must still run before
        // work, at 20.
        replay->addQueue(20, work);
        replay->addQueue(10, creations);
        // Short delays, so that the run the replay starts by itself comes well within the 2000 ms
        // that the lost-server test waits.
        replay->setRetryDelays(10, 40);
        replay->setSessionUser(7);
    }
    void TearDown() override
    {
        // Taken down from user to used: the replay first, then the scope that refers to the store,
        // then the store.
        replay.reset();
        m_use.reset();
        m_store.reset();
    }

    ReplaySummary runOnce() { return runSync(replay->run()); }
    // Lets the replay hear the box writes made so far.
    static void settle() { QCoreApplication::processEvents(); }

    std::shared_ptr<ScriptedQueue> creations;
    std::shared_ptr<ScriptedQueue> work;
    std::unique_ptr<OfflineReplay> replay;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ScopedBoxStore> m_use;
};

TEST_F(OfflineReplayTest, WorkOnACreatedEntityGoesUnderTheServerIdAfterItsCreation)
{
    const qint64 local = 2'000'123;
    // Queued before the creation it depends on, so sending in the order of queuing would use the
    // local id.
    work.get()->queue(1, local);
    creations.get()->queue(local, 0, local);
    work.get()->queue(2, 10);
    settle();

    const ReplaySummary s = runOnce();
    EXPECT_EQ(s.sent, 3);
    EXPECT_EQ(s.left(), 0);
    EXPECT_EQ(creations->sentLog, QStringList({"2000123@0"}));
    // The queues come in their order, whatever the order they were added in.
    EXPECT_EQ(work->sentLog, QStringList({"1@2001123", "2@10"}));
    ASSERT_EQ(s.created.size(), 1);
    EXPECT_EQ(s.created.first().second, local + 1000);
}

// The refusal of a creation blocks the work on its process, while work on process 10 goes out in
// the same run. Giving the creation up discards the blocked work with it, since no server id will
// ever exist for it.
TEST_F(OfflineReplayTest, ARefusedCreationHoldsOnlyItsOwnWorkUntilTheUserGivesItUp)
{
    const qint64 local = 2'000'500;
    creations.get()->queue(local, 0, local);
    work.get()->queue(1, local);
    work.get()->queue(2, 10);
    creations->answer = [](const ValueMap &) {
        return WorkOutcome::refused(403, QStringLiteral("Droits insuffisants"));
    };
    settle();

    ReplaySummary s = runOnce();
    EXPECT_EQ(s.refused, 1);
    EXPECT_EQ(s.waiting, 1);
    EXPECT_EQ(work->sentLog, QStringList({"2@10"}));

    // The refused creation comes first, with the server's status and reason, then the work it
    // holds, which is not itself refused.
    const QList<WaitingWork> listed = replay->waiting();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed.at(0).refused);
    EXPECT_EQ(listed.at(0).status, 403);
    EXPECT_EQ(listed.at(0).reason, QStringLiteral("Droits insuffisants"));
    EXPECT_FALSE(listed.at(1).refused);

    // Not sent again by itself.
    s = runOnce();
    EXPECT_EQ(creations->sentLog.size(), 1);
    EXPECT_EQ(s.refused, 1);

    // Two pieces are gone: the creation and entry 1, which was about the same local id.
    EXPECT_EQ(runSync(replay->discard(QStringLiteral("creations"), MapKey(local))), 2);
    EXPECT_TRUE(replay->waiting().isEmpty());
    EXPECT_EQ(work->sentLog, QStringList({"2@10"}));
}

TEST_F(OfflineReplayTest, ARefusedPieceGoesAgainWhenTheUserAsksOrWhenItChanged)
{
    work.get()->queue(1, 10);
    int refusals = 1;
    // The counter is captured by reference: one refusal, then acceptance. Setting it back to 1
    // below arms the same script for a second refusal.
    work->answer = [&refusals](const ValueMap &) {
        return refusals-- > 0 ? WorkOutcome::refused(409, QStringLiteral("Étape déjà validée"))
                              : WorkOutcome::sent();
    };
    settle();
    EXPECT_EQ(runOnce().refused, 1);
    EXPECT_EQ(runSync(replay->retry(QStringLiteral("work"), MapKey(qint64(1)))).sent, 1);

    refusals = 1;
    work.get()->queue(2, 11);
    settle();
    EXPECT_EQ(runOnce().refused, 1);
    // Same key, other value: the change alone lifts the refusal, without a call to retry().
    work.get()->queue(2, 12); // edited again by the user
    settle();
    EXPECT_EQ(runOnce().sent, 1);
    EXPECT_EQ(work->sentLog, QStringList({"1@10", "1@10", "2@11", "2@12"}));
}

TEST_F(OfflineReplayTest, ALostServerStopsTheRunAndAnotherFollowsByItself)
{
    work.get()->queue(1, 10);
    work.get()->queue(2, 11);
    bool down = true;
    // The unreachable flag ends the run at the first entry: that one counts as kept and the
    // second, never tried, as waiting. `down` is read at each call, so clearing it later brings
    // the server back.
    work->answer = [&down](const ValueMap &) {
        if (!down)
            return WorkOutcome::sent();
        WorkOutcome o = WorkOutcome::kept(QStringLiteral("connection refused"));
        o.unreachable = true;
        return o;
    };
    settle();
    const ReplaySummary s = runOnce();
    EXPECT_TRUE(s.unreachable);
    EXPECT_EQ(s.kept, 1);
    EXPECT_EQ(s.waiting, 1);

    down = false;
    // Attached before the event loop turns again, so the run that the replay starts by itself
    // cannot finish unseen.
    QSignalSpy finished(replay.get(), &OfflineReplay::runFinished);
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(replay->lastSummary().sent, 2);
    EXPECT_EQ(replay->unsentCount(), 0);
}

TEST_F(OfflineReplayTest, WorkIsSentOnlyInItsAuthorsSession)
{
    work.get()->queue(1, 10);
    settle(); // recorded as user 7's
    // Entry 1 keeps user 7 as its author. In user 8's session it is counted as others' work and is
    // not listed as waiting.
    replay->setSessionUser(8);
    work.get()->queue(2, 11);
    settle();

    ReplaySummary s = runOnce();
    EXPECT_EQ(work->sentLog, QStringList({"2@11"}));
    EXPECT_EQ(s.othersWork, 1);
    EXPECT_EQ(replay->othersCount(), 1);
    EXPECT_TRUE(replay->waiting().isEmpty());

    // Without a session user no run takes place, and the summary says so through `ran`.
    replay->setSessionUser(std::nullopt);
    EXPECT_FALSE(runOnce().ran);
    replay->setSessionUser(7);
    s = runOnce();
    EXPECT_EQ(work->sentLog, QStringList({"2@11", "1@10"}));
}

TEST_F(OfflineReplayTest, WorkQueuedUnderALocalIdDuringTheRunGoesUnderTheServerId)
{
    const qint64 local = 2'000'900;
    creations.get()->queue(local, 0, local);
    work.get()->queue(1, local);
    // A form still open on the local id saves while the work on it is on its way.
    ScriptedQueue *queue = work.get();
    // The send itself queues entry 2 under the local id, after the creation's replacement has
    // already passed over the box. Reporting the server unreachable ends the run there, so the id
    // has to be put right without entry 2 being sent.
    work->answer = [queue, local](const ValueMap &) {
        queue->queue(2, local);
        WorkOutcome o = WorkOutcome::kept(QStringLiteral("reset"));
        o.unreachable = true;
        return o;
    };
    settle();
    runOnce();
    EXPECT_EQ(work->box().get(MapKey(qint64(2)))["process"], Value(local + 1000));
    work->answer = [](const ValueMap &) {
        return WorkOutcome::sent();
    };
    runOnce();
    EXPECT_EQ(work->sentLog, QStringList({"1@2001900", "1@2001900", "2@2001900"}));
}

TEST_F(OfflineReplayTest, AnIdChangeRecordedBeforeAStopIsFinishedByTheNextRunAndThenForgotten)
{
    // The server accepted local 2000900 as 2001900; the program stopped before the other
    // queues were rewritten.
    finishNow(boxStore()
                      .box(QString::fromLatin1(kWorkRecordsBox))
                      .put(MapKey(QStringLiteral("i|process:2000900")),
                           Value(ValueMap{{"server", qint64(2'001'900)}})));
    work.get()->queue(1, 2'000'900);
    settle();
    runOnce();
    EXPECT_EQ(work->sentLog, QStringList({"1@2001900"}));
    // The local id may be made again for another process: it keeps its own id from now on.
    work.get()->queue(2, 2'000'900);
    settle();
    // With the record still there, entry 2 would go out as 2001900, as entry 1 did.
    runOnce();
    EXPECT_EQ(work->sentLog, QStringList({"1@2001900", "2@2000900"}));
}

TEST_F(OfflineReplayTest, WorkQueuedOutsideARunIsToldOnce)
{
    QSignalSpy kept(replay.get(), &OfflineReplay::workKept);
    work.get()->queue(1, 10);
    // The signal comes with the box change, so it can be counted only after the event loop has
    // turned.
    settle();
    EXPECT_EQ(kept.size(), 1);
    // Work already waiting that changes (a save takes the queued values with it) is no new work.
    work.get()->queue(1, 11);
    settle();
    EXPECT_EQ(kept.size(), 1);
    runOnce();
    settle();
    // The replay's own removal is no new work.
    EXPECT_EQ(kept.size(), 1);
}

} // namespace
