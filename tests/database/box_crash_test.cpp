#include "crash_ops.h"
#include "store_fixtures.h"
#include "support/test_paths.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <random>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

std::map<QString, Value> contentsOf(const Box &box)
{
    std::map<QString, Value> out;
    box.forEach([&out](const MapKey &k, const Value &v) { out[crash::Model::name(k)] = v; });
    return out;
}

// The writer's lines: "ready", then the number of each operation it completed.
class WriterLines
{
public:
    // `largeMs` is raised to the longest large batch seen, from the end of the operation before
    // it to its own end.
    WriterLines(QProcess &process, int first, qint64 &largeMs)
        : m_process(process), m_next(first), m_largeMs(largeMs)
    {
        m_clock.start();
    }

    // Reads the next line; false when none comes.
    bool next()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return false;
        }
        const QByteArray line = m_process.readLine().trimmed();
        const qint64 now = m_clock.elapsed();
        if (line != "ready") {
            bool number = false;
            const int done = line.toInt(&number);
            if (!number || done != m_next)
                return false;
            if (crash::isLarge(done) && m_since >= 0)
                m_largeMs = std::max(m_largeMs, now - m_since);
            ++m_next;
        }
        m_since = now;
        return true;
    }
    // The operation under way.
    int current() const { return m_next; }

private:
    QProcess &m_process;
    int m_next;
    qint64 &m_largeMs;
    QElapsedTimer m_clock;
    qint64 m_since = -1;
};

} // namespace

TEST(BoxCrashTest, EveryOpeningAfterAKillGivesTheWholeWritesBeforeIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);

    crash::Model model;
    int modelAt = -1;
    int lastCounter = -1;
    int cutAppends = 0;
    qint64 largeMs = 100;
    // Runs on until the writer got far and a kill landed inside an append, however slow a loaded
    // machine makes it.
    for (int run = 0; run < 50 || ((lastCounter <= 200 || cutAppends == 0) && run < 500); ++run) {
        SCOPED_TRACE(::testing::Message() << "run " << run);
        const QString dataFile = BoxPaths(dir.path(), QStringLiteral("crash")).data;
        QProcess child;
        child.start(tarvik::testing::builtFile(u"store_crash_writer"), {dir.path()});
        ASSERT_TRUE(child.waitForStarted());
        // Each run lets the writer finish a few operations, counted by the lines it prints, so that
        // it gets far in few runs however fast the machine is, and kills it at a random point
        // after them. Two runs in three aim at the next large batch, the only write long enough
        // for a kill to land in it often: at any point of it (its compaction included), or as
        // soon as its append has begun to grow the file.
        WriterLines lines(child, lastCounter + 1, largeMs);
        ASSERT_TRUE(lines.next()) << child.readAllStandardError().data();
        int pause = 0;
        if (run % 3 == 0) {
            for (int n = std::uniform_int_distribution<int>(0, 9)(rng); n > 0; --n)
                ASSERT_TRUE(lines.next()) << child.readAllStandardError().data();
            pause = std::uniform_int_distribution<int>(0, 40)(rng);
        } else {
            while (!crash::isLarge(lines.current()))
                ASSERT_TRUE(lines.next()) << child.readAllStandardError().data();
            if (run % 3 == 1) {
                pause = std::uniform_int_distribution<int>(0, int(largeMs))(rng);
            } else {
                const qint64 before = QFileInfo(dataFile).size();
                const QDeadlineTimer deadline(10000);
                while (QFileInfo(dataFile).size() <= before && !child.canReadLine()
                       && !child.waitForReadyRead(0) && !deadline.hasExpired())
                    QThread::usleep(100);
            }
        }
        QThread::msleep(pause);
        child.kill();
        ASSERT_TRUE(child.waitForFinished());
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().data();

        Store store;
        store.setHomePath(dir.path());
        registerTestAdapters(store.codec());
        const qint64 written = QFileInfo(store.pathsOf(QStringLiteral("crash")).data).size();
        Box &box = store.openBox(QStringLiteral("crash"));
        // The kill came while an append was under way: the opening cut it off.
        cutAppends += box.fileLength() < written;
        EXPECT_FALSE(QFile::exists(store.pathsOf(QStringLiteral("crash")).compaction));

        // What an earlier opening saw is never lost.
        const int counter = int(box.get("n", -1).toInt());
        ASSERT_GE(counter, lastCounter);
        lastCounter = counter;
        while (modelAt < counter)
            model.apply(++modelAt);
        const std::map<QString, Value> seen = contentsOf(box);
        // Every operation is whole or absent: the counted ones, and past them at most a
        // deletion, which writes no counter. Never a part of a batch.
        bool matched = seen == model.entries();
        if (!matched && crash::isDeletion(counter + 1)) {
            crash::Model ahead = model;
            ahead.apply(counter + 1);
            matched = seen == ahead.entries();
        }
        ASSERT_TRUE(matched) << "the box holds a part of a write";
    }
    // The writer made real progress, through many compactions, and kills landed inside appends.
    EXPECT_GT(lastCounter, 200);
    EXPECT_GT(cutAppends, 0);
}
