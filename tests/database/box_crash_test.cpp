#include "crash_ops.h"
#include "store_fixtures.h"
#include "support/test_paths.h"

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
    // Runs on until the writer got far and a kill landed inside an append, however slow a loaded
    // machine makes it.
    for (int run = 0; run < 50 || ((lastCounter <= 200 || cutAppends == 0) && run < 500); ++run) {
        SCOPED_TRACE(::testing::Message() << "run " << run);
        QProcess child;
        child.start(tarvik::testing::builtFile(u"store_crash_writer"), {dir.path()});
        ASSERT_TRUE(child.waitForStarted());
        // Killed at a random point once it writes.
        ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().data();
        // Later kills as the runs go on, so that a slow machine still lets the writer get far.
        QThread::msleep(std::uniform_int_distribution<int>(0, 25 + run / 4)(rng));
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
