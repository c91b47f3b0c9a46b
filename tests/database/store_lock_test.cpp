// The box lock between real processes: a box has one owner at a time, whatever order the
// programs start and end in, and a dead owner's lock is free again.

#include "store_fixtures.h"
#include "support/test_paths.h"

#include <QDeadlineTimer>
#include <QProcess>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// One store_lock_holder program over the box "shared".
class Holder
{
public:
    explicit Holder(const QString &folder, const QStringList &more = {})
    {
        m_process.start(tarvik::testing::builtFile(u"store_lock_holder"),
                        QStringList{folder, QStringLiteral("shared")} + more);
    }
    ~Holder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The next line it prints, or an empty one when none comes within `ms`.
    QByteArray nextLine(int ms = 10000)
    {
        const QDeadlineTimer deadline(ms);
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()
                || !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
        }
        return m_process.readLine().trimmed();
    }
    bool lineReady() { return m_process.canReadLine() || m_process.waitForReadyRead(1); }
    void go()
    {
        m_process.write("go\n");
        m_process.waitForBytesWritten();
    }
    // Its input ends: it closes the box and exits.
    void release() { m_process.closeWriteChannel(); }
    // It closes the box and waits for the next "go".
    void letGo()
    {
        m_process.write("close\n");
        m_process.waitForBytesWritten();
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace

TEST(StoreLock, AHeldBoxIsRefusedToOthersUntilItsHolderEnds)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "holder killed" : "holder closes");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        Holder a(dir.path());
        ASSERT_EQ(a.nextLine(), "ready") << a.process().readAllStandardError().data();
        a.go();
        ASSERT_EQ(a.nextLine(), "held");

        Holder b(dir.path());
        ASSERT_EQ(b.nextLine(), "ready");
        b.go();
        EXPECT_EQ(b.nextLine(), "locked");
        ASSERT_TRUE(b.process().waitForFinished());
        EXPECT_EQ(b.process().exitCode(), 3);
        // Another opening in this process is refused as well.
        Store here;
        here.setHomePath(dir.path());
        EXPECT_THROW(here.openBox(QStringLiteral("shared")), StoreLockedError);

        if (killed) {
            a.kill();
        } else {
            a.release();
            ASSERT_TRUE(a.process().waitForFinished());
            EXPECT_EQ(a.process().exitCode(), 0);
        }
        Holder next(dir.path());
        ASSERT_EQ(next.nextLine(), "ready");
        next.go();
        EXPECT_EQ(next.nextLine(), "held");
    }
}

// The holder lets the box go while two others try without pause: exactly one of them gets it.
// The same three programs take turns round after round, the winner holding the box into the next
// round and the loser trying on: a fresh start is not what is tested.
TEST(StoreLock, TwoProgramsTryingAsTheHolderEndsNeverBothGetTheBox)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList wait{QStringLiteral("wait")};
    Holder programs[3]
            = {Holder(dir.path(), wait), Holder(dir.path(), wait), Holder(dir.path(), wait)};
    for (Holder &p : programs)
        ASSERT_EQ(p.nextLine(), "ready") << p.process().readAllStandardError().data();
    Holder *holder = &programs[0];
    holder->go();
    ASSERT_EQ(holder->nextLine(), "held");
    Holder *stillTrying = nullptr;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        Holder *b = holder == &programs[0] ? &programs[1] : &programs[0];
        Holder *c = holder == &programs[2] ? &programs[1] : &programs[2];
        for (Holder *p : {b, c}) {
            if (p != stillTrying)
                p->go();
        }
        holder->letGo();

        Holder *winner = nullptr;
        Holder *other = nullptr;
        const QDeadlineTimer deadline(10000);
        while (!winner && !deadline.hasExpired()) {
            if (b->lineReady()) {
                winner = b;
                other = c;
            } else if (c->lineReady()) {
                winner = c;
                other = b;
            }
        }
        ASSERT_NE(winner, nullptr) << "nobody got the box after its holder let it go";
        EXPECT_EQ(winner->nextLine(), "held");
        // The loser keeps trying: it must not get the box while the winner holds it.
        EXPECT_EQ(other->nextLine(200), QByteArray()) << "two programs hold the box";
        ASSERT_EQ(holder->nextLine(), "closed");
        holder = winner;
        stillTrying = other;
    }
}
