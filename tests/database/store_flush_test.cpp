/*
 * Checks which box writes ask for a data sync before they return, and what a write leaves behind
 * when that sync fails. A recording flush is handed to the store and notes each file's name and
 * length at the moment of the call, which the tests compare with the length the box itself
 * reports. Setting its fail flag makes the following writes fail until it is cleared.
 */
#include "store_fixtures.h"

#include <QFileInfo>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Stands in for the system's data sync: records how long the file was when asked, and fails
// when told to.
struct RecordingFlush final : BoxFlush
{
    // One "name:size" entry per successful flush, in call order.
    QStringList flushed;
    bool fail = false;

    void flush(BoxFile &file) override
    {
        // Throws before recording, so a failed flush adds no entry.
        if (fail)
            throw StoreIoError("the disk is gone");
        flushed.append(QFileInfo(file.path()).fileName() + QLatin1Char(':')
                       + QString::number(file.size()));
    }
};

class StoreFlush : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Must follow the base SetUp, which creates the store. A later resetStore() makes another
        // store that does not have this flush.
        store->setFlush(flush);
    }

    // The entry expected for a box's latest write; it holds only until that box is written again.
    static QString at(const char *file, const Box &box)
    {
        return QString::fromLatin1(file) + QLatin1Char(':') + QString::number(box.fileLength());
    }

    RecordingFlush flush;
};

} // namespace

TEST_F(StoreFlush, WritesOfTheUsersWorkReachStableStorageBeforeTheyReturn)
{
    Box &queue = open(QStringLiteral("processData"));
    Box &cache = open(QStringLiteral("cache")); // also holds queued risks and assignments
    Box &fetched = open(QStringLiteral("gammeModele"));
    Box &logs = open(QStringLiteral("logging"));

    runSync(queue.put(MapKey(qint64(12)), Value(ValueMap{{"id", qint64(12)}})));
    // Flushed once the whole frame was in the file.
    EXPECT_EQ(flush.flushed, QStringList{at("processdata.box", queue)});
    // The queue is written again before the checks, so its length at this point is gone by then
    // and only the file name is compared.
    runSync(queue.deleteKey(MapKey(qint64(12))));
    runSync(cache.put(MapKey("risk"), Value(ValueMap{{"12", ValueList{}}})));
    runSync(fetched.put(MapKey("7"), Value("model")));
    runSync(logs.put(MapKey(qint64(1)), Value("line")));
    runSync(queue.put(MapKey(qint64(13)), Value("b")));
    runSync(queue.clear());

    // Seven writes, five flushes: the puts into gammeModele and logging add none. Asserted, as the
    // indexes below rely on it.
    ASSERT_EQ(flush.flushed.size(), 5) << flush.flushed.join(u' ').toStdString();
    EXPECT_TRUE(flush.flushed.at(1).startsWith(u"processdata.box:")); // the deletion
    EXPECT_EQ(flush.flushed.at(2), at("cache.box", cache));
    EXPECT_TRUE(flush.flushed.at(3).startsWith(u"processdata.box:"));
    EXPECT_EQ(flush.flushed.at(4), QStringLiteral("processdata.box:0")); // emptied
    // Boxes the server fills again, and the log queue, are left to the system.
    for (const QString &f : flush.flushed)
        EXPECT_FALSE(f.startsWith(u"gammemodele") || f.startsWith(u"logging")) << f.toStdString();
}

TEST_F(StoreFlush, AFailedFlushFailsTheWriteAndLeavesNoTrace)
{
    Box &queue = open(QStringLiteral("processAction"));
    runSync(queue.put(MapKey("10-40-validated"), Value("first")));
    const qint64 before = queue.fileLength();

    flush.fail = true;
    EXPECT_THROW(runSync(queue.put(MapKey("10-41-validated"), Value("second"))), StoreIoError);
    EXPECT_FALSE(queue.containsKey(MapKey("10-41-validated")));
    EXPECT_EQ(queue.fileLength(), before);
    // The box's own length and the size on disk must both be back at the old value, so the second
    // frame is gone from the file too.
    EXPECT_EQ(QFileInfo(dataPath(QStringLiteral("processAction"))).size(), before);

    flush.fail = false;
    runSync(queue.put(MapKey("10-42-validated"), Value("third")));
    // Reading from disk again shows that the third write landed right behind the first, with
    // nothing of the second between them.
    resetStore();
    Box &reopened = open(QStringLiteral("processAction"));
    EXPECT_EQ(reopened.keys(),
              (QList<MapKey>{MapKey("10-40-validated"), MapKey("10-42-validated")}));
}
