/*
 * Exercises a box through its public calls and compares three views of it: the values in memory,
 * the bytes of its data file, and what a reopening reads from that file. Writes append frames, so
 * a replaced value or a deletion leaves a dead frame behind until a compaction rewrites the file.
 * Many tests therefore write, check keys, file length and dead frames, then reset the store and
 * check again. Others damage files, limit the file size, block compaction or compete for the lock,
 * and pin what is cut back, refused or left untouched.
 */
#include "store_fixtures.h"

#include "database/box_frame.h"

#include <QDir>
#include <QtEndian>

#include <zlib.h>

#include <csignal>
#include <map>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Builds expected bytes with appendFrame() and the store's codec, so comparisons against them show
// which frames a file holds and in what order. The byte layout itself is pinned by the literal
// bytes in WorkedExamplesComeOutByteForByte.
class BoxTest : public StoreFixture
{
protected:
    QByteArray frame(const MapKey &key, const Value *value)
    {
        QByteArray out;
        appendFrame(out, key, value, store->codec());
        return out;
    }
    QByteArray frame(const MapKey &key, const Value &value) { return frame(key, &value); }
};

QList<MapKey> intKeys(std::initializer_list<int> keys)
{
    QList<MapKey> out;
    for (int k : keys)
        out.append(MapKey(k));
    return out;
}

} // namespace

// Pins the layout on disk. A frame starts with its own total length, low byte first, and ends with
// a CRC-32 of everything before it; between them stand the key and, unless the frame is a
// deletion, the value.
TEST_F(BoxTest, WorkedExamplesComeOutByteForByte)
{
    Box &tab = open(QStringLiteral("equipmentGeneralTab"), BoxKind::records<TabChoice>());
    runSync(tab.put("data", Value::fromRecord(TabChoice{2})));
    // The first four bytes, 1a000000, give 26: 4 for the length, 6 for the text key (kind 01,
    // length 04, four letters), 12 for the value and 4 for the checksum. The value ends with 2.0
    // as a little-endian double.
    EXPECT_EQ(readFile(dataPath("equipmentgeneraltab")).toHex(' ').toStdString(),
              hex("1a000000 0104 64617461 7d 01 00 01 0000000000000040 88ef4826")
                      .toHex(' ')
                      .toStdString());

    Box &box = open(QStringLiteral("cache"));
    runSync(box.put(7, Value()));
    runSync(box.deleteKey(7));
    // Here the lengths are 14 and 13: the put carries one byte for the null value, and the
    // deletion of key 7 ends its content right after the key.
    EXPECT_EQ(readFile(dataPath("cache")).toHex(' ').toStdString(),
              hex("0e000000 00 07000000 00 d584634f  0d000000 00 07000000 40cb918a")
                      .toHex(' ')
                      .toStdString());

    resetStore();
    Box &again = open(QStringLiteral("equipmentGeneralTab"), BoxKind::records<TabChoice>());
    ASSERT_TRUE(again.find("data"));
    EXPECT_EQ(*again.find("data")->record<TabChoice>(), TabChoice{2});
    Box &cache = open(QStringLiteral("cache"));
    EXPECT_TRUE(cache.isEmpty());
    EXPECT_EQ(cache.deadFrames(), 1);
}

TEST_F(BoxTest, FilesOfABoxAndItsLifetime)
{
    Box &box = open(QStringLiteral("menuItem"));
    const BoxPaths paths = store->pathsOf(QStringLiteral("MENUITEM"));
    EXPECT_TRUE(paths.data.endsWith(QStringLiteral("/menuitem.box")));
    EXPECT_TRUE(paths.compaction.endsWith(QStringLiteral("/menuitem.boxc")));
    EXPECT_TRUE(paths.lock.endsWith(QStringLiteral("/menuitem.lock")));
    EXPECT_TRUE(QFile::exists(paths.data));
    EXPECT_EQ(QFile(paths.data).size(), 0);
    EXPECT_TRUE(QFile::exists(paths.lock));
    EXPECT_TRUE(box.isEmpty());
    // A second take is refused even inside the process that already holds the lock.
    EXPECT_THROW(BoxLock::take(paths.lock), StoreLockedError);
    store->closeAll();
    EXPECT_TRUE(QFile::exists(paths.data));
    // The lock file stays, free for the next opener.
    EXPECT_TRUE(QFile::exists(paths.lock));
    EXPECT_TRUE(BoxLock::take(paths.lock).isHeld());
}

// Another local user must not read the store: its folder is 0700 and its files 0600, also those
// an earlier version left readable by everyone.
TEST_F(BoxTest, TheFolderAndTheFilesAreTheUsersOnly)
{
    // The mask keeps the setuid, setgid and sticky bits too, so the comparisons below demand
    // exactly 0700 and 0600.
    const auto modeOf = [](const QString &path) {
        struct stat st;
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 07777;
    };
    // Under this mask a new folder comes out as 0755 and a new file as 0644 by default, so the
    // private modes below cannot be owed to the mask of whoever runs the test.
    const mode_t oldMask = ::umask(022);
    const QString home = dir.filePath(QStringLiteral("older/store"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0755), 0);
    const BoxPaths old(home, QStringLiteral("session"));
    writeFile(old.data, frame(QStringLiteral("session"), Value(QStringLiteral("sid"))));
    writeFile(old.lock, QByteArray());
    for (const QString &path : {old.data, old.lock})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    store->setHomePath(home);
    Box &existing = open(QStringLiteral("session"));
    EXPECT_EQ(existing.get(QStringLiteral("session")), Value(QStringLiteral("sid")));
    Box &fresh = open(QStringLiteral("cache"));
    EXPECT_EQ(modeOf(home), 0700u);
    const BoxPaths made(home, QStringLiteral("cache"));
    for (const QString &path : {old.data, old.lock, made.data, made.lock})
        EXPECT_EQ(modeOf(path), 0600u) << path.toStdString();

    // A compaction writes a new data file: it is the user's only too.
    for (int i = 0; i < 62; ++i)
        runSync(fresh.put(1, i));
    // Of the 62 puts the first adds key 1 and the other 61 replace it, so the last put brings the
    // dead frames to 61 and compacts.
    ASSERT_EQ(fresh.deadFrames(), 0);
    EXPECT_EQ(modeOf(made.data), 0600u);

    // A fresh folder, parents included, is made private at once.
    const QString another = dir.filePath(QStringLiteral("new/inner"));
    store->closeAll();
    store->setHomePath(another);
    open(QStringLiteral("cache"));
    EXPECT_EQ(modeOf(another), 0700u);
    ::umask(oldMask);
}

// A program that opened the lock file just before the holder closed the box, and locks it just
// after, holds the box: nobody else may get it then.
TEST_F(BoxTest, WhoLocksTheLockFileOpenedBeforeTheCloseOwnsTheBox)
{
    const QString lockPath = store->pathsOf(QStringLiteral("shared")).lock;
    open(QStringLiteral("shared"));
    // Opened while the store still holds the box, so this descriptor refers to the very file the
    // close leaves behind. Had the close removed the lock file, the late store would create a new
    // one and lock that, and two owners would hold the box at once.
    const int early = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(early, 0);
    store->closeAll();
    ASSERT_EQ(::flock(early, LOCK_EX | LOCK_NB), 0);

    Store late;
    late.setHomePath(dir.path());
    EXPECT_THROW(late.openBox(QStringLiteral("shared")), StoreLockedError);
    ::close(early);
    // Closing the early descriptor dropped its lock, so the same store now gets in; its earlier
    // refusal left nothing in the way.
    EXPECT_NO_THROW(late.openBox(QStringLiteral("shared")));
}

TEST_F(BoxTest, DamagedEndsAreCutBackToTheLastGoodFrame)
{
    const QByteArray a = frame(1, "first");
    const QByteArray b = frame(2, "second");
    const QByteArray c = frame("c", "third");
    const QByteArray whole = a + b + c;

    // Each case gives the file as found, the keys that survive and the length it is cut to.
    // Cutting at the first bad frame keeps the file a plain run of frames that later appends can
    // extend. In the flipped-byte case offset a.size() + 6 lies in the key of b, so its checksum
    // fails and the intact c is lost with it.
    struct
    {
        const char *name;
        QByteArray file;
        QList<MapKey> keys;
        qsizetype kept;
    } cases[] = {
            {"empty file", QByteArray(), {}, 0},
            {"intact", whole, {1, 2, "c"}, whole.size()},
            {"tail cut mid-frame", whole.left(whole.size() - 3), {1, 2}, a.size() + b.size()},
            {"fewer than 4 bytes left",
             whole + QByteArray("\x01\x00", 2),
             {1, 2, "c"},
             whole.size()},
            {"one flipped byte drops it and every later frame",
             QByteArray(whole).replace(a.size() + 6, 1, "\x7f"),
             {1},
             a.size()},
            {"length below 8", a + hex("07000000 00000000"), {1}, a.size()},
            {"length beyond the file", a + hex("ffffff00") + b, {1}, a.size()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The box of the pass before must be closed, or the open below would hand back that box
        // instead of reading the new file.
        store->closeAll();
        writeFile(dataPath("damaged"), c.file);
        Box &box = open(QStringLiteral("damaged"));
        EXPECT_EQ(box.keys(), c.keys);
        EXPECT_EQ(box.fileLength(), c.kept);
        EXPECT_EQ(QFile(dataPath("damaged")).size(), c.kept);
        // Appending continues at the cut, and the result reads back.
        runSync(box.put(9, "after"));
        resetStore();
        Box &reopened = open(QStringLiteral("damaged"));
        EXPECT_EQ(reopened.size(), c.keys.size() + 1);
        EXPECT_EQ(reopened.get(9), Value("after"));
    }
}

// A checksum that fits tells an undecodable frame from a torn write. The opening then throws and
// leaves the file whole, where a damaged end would be cut off.
TEST_F(BoxTest, IntactFrameThatCannotBeDecodedFailsTheOpening)
{
    auto withCrc = [this](const QByteArray &inner) {
        // A frame around arbitrary key-and-value bytes, with a correct checksum.
        QByteArray body = hex("00000000") + inner;
        // The length counts itself and the 4 checksum bytes. With no key or value it is 8, the
        // smallest length accepted, which is why the last case below gets past the length check
        // and fails at the key.
        qToLittleEndian(quint32(body.size() + 4), body.data());
        const quint32 crc = quint32(
                crc32_z(0, reinterpret_cast<const Bytef *>(body.constData()), size_t(body.size())));
        char tail[4];
        qToLittleEndian(crc, tail);
        return body + QByteArray(tail, 4);
    };
    const QByteArray good = frame(1, "kept");
    const QByteArray cases[] = {
            withCrc(hex("00 02000000 21 00")), // record type without an adapter
            withCrc(hex("02 01000000 00")), // key kind 2
            withCrc(hex("01 02 ff61 00")), // malformed UTF-8 key
            withCrc(hex("00 02000000 04 05000000 61")), // value shorter than its count
            withCrc(QByteArray()), // no key at all
    };
    for (const QByteArray &bad : cases) {
        SCOPED_TRACE(bad.toHex(' ').toStdString());
        writeFile(dataPath("broken"), good + bad);
        EXPECT_THROW(open(QStringLiteral("broken")), StoreDecodeError);
        // After the throw the box is not open, the bad frame is still in the file and the lock is
        // free, so another opener can try at once.
        EXPECT_FALSE(store->isOpen(QStringLiteral("broken")));
        EXPECT_EQ(readFile(dataPath("broken")), good + bad);
        EXPECT_TRUE(BoxLock::take(store->pathsOf(QStringLiteral("broken")).lock).isHeld());
    }
}

TEST_F(BoxTest, KeyStoredTwiceHoldsTheSecondValueAndCountsADeadFrame)
{
    Box &box = open(QStringLiteral("twice"));
    runSync(box.put("k", 1));
    runSync(box.put("k", 2));
    EXPECT_EQ(box.get("k"), Value(2));
    EXPECT_EQ(box.deadFrames(), 1);
    resetStore();
    Box &again = open(QStringLiteral("twice"));
    EXPECT_EQ(again.get("k"), Value(2));
    // The reopening has to arrive at the same count from the two frames in the file.
    EXPECT_EQ(again.deadFrames(), 1);
}

// A slot holds a record by its pointer and anything else beside it: each kind reads back, from
// memory and from the file, and a value read stays whole after the box replaced or dropped it.
TEST_F(BoxTest, EveryKindOfValueReadsBackAndOutlivesItsReplacement)
{
    const std::pair<int, Value> kinds[]{
            {1, Value()},
            {2, Value(7)},
            {3, Value(QStringLiteral("text"))},
            {4, Value(ValueMap{{"a", ValueList{1, 2}}})},
            {5, Value::fromRecord(sample(5))},
    };
    Box &box = open(QStringLiteral("kinds"));
    for (const auto &[key, value] : kinds)
        runSync(box.put(key, value));
    // Both are taken before the box changes: held must keep its record while key 5 turns into an
    // integer, and map its content while key 4 goes away.
    const Value held = *box.find(5);
    const Value map = box.get(4);
    runSync(box.put(5, 0));
    runSync(box.deleteKey(4));
    EXPECT_EQ(*held.record<Sample>(), sample(5));
    EXPECT_EQ(map, kinds[3].second);
    runSync(box.put(5, kinds[4].second));
    runSync(box.put(4, kinds[3].second));

    // The first round reads memory, the second a reopened box. The comma expression runs
    // resetStore() before open(), and box is not used again after it.
    for (int round = 0; round < 2; ++round) {
        Box &read = round == 0 ? box : (resetStore(), open(QStringLiteral("kinds")));
        ASSERT_EQ(read.size(), qsizetype(std::size(kinds)));
        for (const auto &[key, value] : kinds) {
            ASSERT_TRUE(read.containsKey(key)) << key;
            EXPECT_EQ(*read.find(key), value) << key << " round " << round;
        }
        QList<Value> seen;
        read.forEach([&seen](const MapKey &, const Value &v) { seen.append(v); });
        ASSERT_EQ(seen.size(), qsizetype(std::size(kinds)));
        // forEach() goes in key order, so the value of key 1 is at index 0 and that of key 5 at
        // index 4.
        for (qsizetype i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], kinds[i].second) << i;
        EXPECT_FALSE(read.find(9));
    }
}

TEST_F(BoxTest, DeletingAbsentKeysAppendsNothing)
{
    Box &box = open(QStringLiteral("deletes"));
    runSync(box.put(1, "a"));
    const qint64 length = box.fileLength();
    runSync(box.deleteKey(2));
    runSync(box.deleteAll(intKeys({3, 4})));
    EXPECT_EQ(box.fileLength(), length);
    EXPECT_EQ(QFile(dataPath("deletes")).size(), length);
    // A key named twice in one call is deleted once.
    runSync(box.deleteAll(intKeys({1, 1, 5})));
    // A deletion of an integer key takes 13 bytes: 4 for the length, 1 for the key kind, 4 for the
    // key and 4 for the checksum. A second frame for key 1, or one for the absent key 5, would
    // show here.
    EXPECT_EQ(box.fileLength(), length + 13);
    EXPECT_EQ(box.deadFrames(), 1);
}

// Both limits have to be passed, and the share is taken of the live entries: 15 percent of 406 is
// 60.9, which 61 dead frames exceed, while 15 percent of 407 is 61.05, which they do not.
TEST_F(BoxTest, CompactionStartsAboveSixtyDeadFramesAndFifteenPercent)
{
    for (const int live : {406, 407}) {
        SCOPED_TRACE(live);
        const QString name = QStringLiteral("threshold%1").arg(live);
        Box &box = open(name);
        ValueMap all;
        for (int i = 0; i < live; ++i)
            all.insert(i, i);
        runSync(box.putAll(all));
        const qint64 liveLength = box.fileLength();
        // Rewrites the first 61 keys with the values they already have, each put adding one dead
        // frame. As the frames keep their size, the compacted file must have exactly the length it
        // had before these puts.
        for (int i = 0; i < 61; ++i)
            runSync(box.put(i, i));
        if (live == 406) {
            EXPECT_EQ(box.deadFrames(), 0);
            EXPECT_EQ(QFile(dataPath(name)).size(), liveLength);
        } else {
            EXPECT_EQ(box.deadFrames(), 61);
            EXPECT_EQ(QFile(dataPath(name)).size(), liveLength + 61 * frame(0, Value(0)).size());
        }
        EXPECT_EQ(box.size(), live);
    }
}

// The order kept is that of the surviving frames, not that of the keys. Key 1 was last written
// after the others and so comes at the end, and key 3 disappears together with its deletion.
TEST_F(BoxTest, CompactionKeepsTheOrderOfTheFramesInTheFile)
{
    Box &box = open(QStringLiteral("order"));
    runSync(box.put(5, "five"));
    runSync(box.put("b", "bee"));
    runSync(box.put(1, 0));
    runSync(box.put("a", "ay"));
    runSync(box.put(3, "three"));
    runSync(box.deleteKey(3));
    // The deletion of 3 made one dead frame and the first put of 1 none, so these sixty
    // replacements end at 61, the first count above the limit.
    for (int i = 1; i <= 60; ++i)
        runSync(box.put(1, i)); // the 61st dead frame compacts
    ASSERT_EQ(box.deadFrames(), 0);
    const QByteArray expected
            = frame(5, "five") + frame("b", "bee") + frame("a", "ay") + frame(1, 60);
    EXPECT_EQ(readFile(dataPath("order")), expected);
    EXPECT_FALSE(QFile::exists(store->pathsOf(QStringLiteral("order")).compaction));

    // Offsets moved with the frames: later writes and a reopening agree.
    runSync(box.put("b", "bee2"));
    resetStore();
    Box &again = open(QStringLiteral("order"));
    EXPECT_EQ(again.keys(), (QList<MapKey>{1, 5, "a", "b"}));
    EXPECT_EQ(again.get("b"), Value("bee2"));
    EXPECT_EQ(again.get(1), Value(60));
}

TEST_F(BoxTest, InterruptedCompactionIsSettledAtOpening)
{
    const BoxPaths paths = store->pathsOf(QStringLiteral("settle"));
    // Written but not moved into place: the compaction file becomes the data file.
    writeFile(paths.compaction, frame(1, "compacted"));
    // With no data file present, the compaction file holds the sole copy of the values, and
    // dropping it would lose them.
    Box &box = open(QStringLiteral("settle"));
    EXPECT_EQ(box.get(1), Value("compacted"));
    EXPECT_FALSE(QFile::exists(paths.compaction));
    EXPECT_EQ(readFile(paths.data), frame(1, "compacted"));

    // Next to a data file, a compaction file was not finished: it goes.
    store->closeAll();
    writeFile(paths.compaction, frame(1, "half"));
    Box &again = open(QStringLiteral("settle"));
    // The leftover is a readable frame, so what decides is that a data file exists, not what the
    // compaction file holds.
    EXPECT_EQ(again.get(1), Value("compacted"));
    EXPECT_FALSE(QFile::exists(paths.compaction));
}

// The next key is one above the highest integer key the box has held, and text keys do not count.
// After 41 comes 42, and deleting 42 does not free it, so the next is 43.
TEST_F(BoxTest, AutomaticKeys)
{
    Box &box = open(QStringLiteral("auto"));
    EXPECT_EQ(runSync(box.add("a")), 0);
    EXPECT_EQ(runSync(box.add("b")), 1);
    runSync(box.put("text", 1));
    runSync(box.put(41, "x"));
    EXPECT_EQ(runSync(box.add("c")), 42);
    runSync(box.deleteKey(42));
    EXPECT_EQ(runSync(box.add("d")), 43);

    resetStore();
    Box &again = open(QStringLiteral("auto"));
    EXPECT_EQ(again.nextAutoKey(), 44);
    // Five entries are left: 0, 1, 41, 43 and the text key. Clearing also restarts the automatic
    // keys at 0.
    EXPECT_EQ(runSync(again.clear()), 5);
    EXPECT_EQ(runSync(again.add("e")), 0);
}

// The emoji sorts before U+FFFD because its first code unit, D83D, is lower. By code point, or by
// UTF-8 bytes, where f0 follows ef, the two would change places, so neither can stand in for this
// order.
TEST_F(BoxTest, KeysComeIntegersFirstThenTextsByUtf16CodeUnits)
{
    Box &box = open(QStringLiteral("keys"));
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80"); // surrogates D83D DE00
    const QString replacement = QString::fromUtf8("\xef\xbf\xbd"); // FFFD
    ValueMap entries{{10, 1},  {"b", 1},   {2, 1}, {"B", 1},         {replacement, 1},
                     {"a", 1}, {emoji, 1}, {1, 1}, {4294967295LL, 1}};
    runSync(box.putAll(entries));
    const QList<MapKey> expected{1, 2, 10, 4294967295LL, "B", "a", "b", emoji, replacement};
    EXPECT_EQ(box.keys(), expected);
    resetStore();
    EXPECT_EQ(open(QStringLiteral("keys")).keys(), expected);
}

// Keys must fit the format: integers from 0 to 4294967295, and texts of at most 255 bytes, counted
// after encoding to UTF-8. A batch is refused as a whole, so key 2 must not appear although its
// own value can be stored.
TEST_F(BoxTest, WritesThatCannotBeStoredChangeNothing)
{
    struct Unregistered
    {
        bool operator==(const Unregistered &) const = default;
    };
    Box &box = open(QStringLiteral("refused"));
    Box &typed = open(QStringLiteral("typed"), BoxKind::records<TabChoice>());
    runSync(box.put(1, "a"));
    const qint64 length = box.fileLength();

    const QString longest(255, QLatin1Char('k'));
    const QString tooLong(256, QLatin1Char('k'));
    const QString tooLongInUtf8(128, QChar(0xe9)); // 256 bytes of UTF-8
    EXPECT_THROW(runSync(box.put(tooLong, 1)), StoreEncodeError);
    EXPECT_THROW(runSync(box.put(tooLongInUtf8, 1)), StoreEncodeError);
    EXPECT_THROW(runSync(box.put(-1, 1)), StoreEncodeError);
    EXPECT_THROW(runSync(box.put(4294967296LL, 1)), StoreEncodeError);
    EXPECT_THROW(runSync(box.putAll(ValueMap{{2, 2}, {3, Value::fromRecord(Unregistered{})}})),
                 StoreEncodeError);
    EXPECT_THROW(runSync(typed.put(1, "not a tab")), StoreEncodeError);
    EXPECT_EQ(box.keys(), intKeys({1}));
    EXPECT_EQ(box.fileLength(), length);
    EXPECT_EQ(QFile(dataPath("refused")).size(), length);
    EXPECT_TRUE(typed.isEmpty());

    // Exactly 255 bytes still fit, which fixes the limit from the other side.
    runSync(box.put(longest, 1));
    resetStore();
    EXPECT_EQ(open(QStringLiteral("refused")).get(longest), Value(1));
}

TEST_F(BoxTest, FailedWriteSetsTheFileAndTheBoxBack)
{
    Box &box = open(QStringLiteral("full"));
    runSync(box.put(1, "before"));
    const qint64 length = box.fileLength();
    const qint64 nextKey = box.nextAutoKey();
    int events = 0;
    box.watch({}, &box, [&events](const BoxEvent &) { ++events; });

    // A file size limit makes the append fail as a full disk would.
    struct sigaction ignore
    {
    }, old{};
    // The signal's default action would end the test process. Ignored, it lets the write past the
    // limit fail with EFBIG, so the box gets an error to handle.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Ten bytes of room are too few even for the 13 of a deletion, so the delete below fails like
    // the puts.
    limited.rlim_cur = rlim_t(length + 10);
    setrlimit(RLIMIT_FSIZE, &limited);

    EXPECT_THROW(runSync(box.put(1, QString(100, QLatin1Char('x')))), StoreIoError);
    EXPECT_THROW(runSync(box.putAll(ValueMap{{7, QString(100, QLatin1Char('y'))}, {"t", 1}})),
                 StoreIoError);
    EXPECT_THROW(runSync(box.deleteKey(1)), StoreIoError);
    // Unawaited, a failed write reports nowhere but still sets everything back.
    box.put(2, QString(100, QLatin1Char('z')));

    // Key 2 must be absent below, so the unawaited put has to have tried its write before the
    // limit is lifted here.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_EQ(box.keys(), intKeys({1}));
    EXPECT_EQ(box.get(1), Value("before"));
    // Keys 7 and 2 were never stored, so neither may have moved the next key on.
    EXPECT_EQ(box.nextAutoKey(), nextKey);
    EXPECT_EQ(box.deadFrames(), 0);
    EXPECT_EQ(box.fileLength(), length);
    EXPECT_EQ(QFile(dataPath("full")).size(), length);
    EXPECT_EQ(events, 0);

    // Bytes left over from a failed append would stand ahead of this frame, and the reopening
    // would cut it off together with them.
    runSync(box.put(3, "after"));
    resetStore();
    Box &again = open(QStringLiteral("full"));
    EXPECT_EQ(again.keys(), intKeys({1, 3}));
}

TEST_F(BoxTest, ClearEmptiesTheBoxAndItsFile)
{
    Box &box = open(QStringLiteral("clear"));
    runSync(box.putAll(ValueMap{{1, 1}, {2, 2}, {"x", 3}}));
    runSync(box.put(1, 4));
    QList<MapKey> removed;
    // An empty key list hears all keys. Clearing reports one deletion for each entry, in key
    // order, with the integers ahead of the text.
    box.watch({}, &box, [&removed](const BoxEvent &e) {
        EXPECT_TRUE(e.deleted);
        removed.append(e.key);
    });
    // Counts the 3 entries, not the 4 frames in the file.
    EXPECT_EQ(runSync(box.clear()), 3);
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(removed, (QList<MapKey>{1, 2, "x"}));
    EXPECT_EQ(box.deadFrames(), 0);
    EXPECT_EQ(QFile(dataPath("clear")).size(), 0);
}

TEST_F(BoxTest, WatchersHearTheirKeysAfterMemoryChanged)
{
    Box &box = open(QStringLiteral("cache"));
    QList<Value> heard;
    // Listens to one key, so the put of "other" and the "link" part of the batch pass unheard. On
    // the deletion, e.value must equal what get() gives for a missing key.
    box.watch({"offlineMode"}, &box, [&box, &heard](const BoxEvent &e) {
        EXPECT_EQ(box.get(e.key), e.value); // memory already shows it
        heard.append(e.deleted ? Value("deleted") : e.value);
    });
    runSync(box.put("offlineMode", true));
    runSync(box.put("other", 1));
    runSync(box.putAll(ValueMap{{"offlineMode", false}, {"link", "x"}}));
    runSync(box.deleteKey("offlineMode"));
    EXPECT_EQ(heard, (QList<Value>{true, false, "deleted"}));
}

// The refusal must come before the opener touches the compaction file. That file stands next to a
// data file, which an opening takes as unfinished and removes, so settling before locking would
// destroy the holder's running compaction.
TEST_F(BoxTest, ASecondOpenerIsRefusedAndTouchesNothing)
{
    Box &box = open(QStringLiteral("shared"));
    runSync(box.put(1, "mine"));
    const BoxPaths paths = store->pathsOf(QStringLiteral("shared"));
    // As if the holder were in the middle of a compaction.
    writeFile(paths.compaction, QByteArray("in progress"));

    Store second;
    second.setHomePath(dir.path());
    registerTestAdapters(second.codec());
    EXPECT_THROW(second.openBox(QStringLiteral("shared")), StoreLockedError);
    EXPECT_EQ(readFile(paths.compaction), QByteArray("in progress"));
    EXPECT_TRUE(QFile::exists(paths.lock));
    runSync(box.put(2, "still mine"));
    EXPECT_EQ(box.size(), 2);
}

// A name leads to the same open box whatever its case, and asking again with the same kind returns
// the same object. A different kind, untyped included, is refused.
TEST_F(BoxTest, StoreFindsBoxesByNameInAnyCaseAndKind)
{
    store->setHomePath(dir.path() + QLatin1Char('/'));
    EXPECT_EQ(store->homePath(), dir.path());
    Box &menu = open(QStringLiteral("menuItem"), BoxKind::records<TabChoice>());
    EXPECT_EQ(&store->box(QStringLiteral("MENUITEM"), BoxKind::records<TabChoice>()), &menu);
    EXPECT_EQ(&store->recordBox<TabChoice>(QStringLiteral("menuitem")), &menu);
    EXPECT_EQ(&open(QStringLiteral("menuitem"), BoxKind::records<TabChoice>()), &menu);
    EXPECT_THROW(store->box(QStringLiteral("menuItem")), StoreUsageError);
    EXPECT_THROW(open(QStringLiteral("menuItem"), BoxKind::texts()), StoreUsageError);
    EXPECT_THROW(store->box(QStringLiteral("absent")), StoreUsageError);
    // A box must be closed before it can be deleted from disk, hence the closeAll() ahead of the
    // deletion at the end.
    EXPECT_THROW(store->deleteBoxFromDisk(QStringLiteral("menuItem")), StoreUsageError);

    // Values of every kind go into an untyped box and come back as stored.
    Box &any = open(QStringLiteral("surveyData"));
    const ValueMap mixed{{1, Value::fromRecord(sample(3))},
                         {2, Value(ValueList{1, 2}, ListKind::Int)},
                         {"m", ValueMap{{"a", Value::fromRecord(TimeOfDay{8, 5})}}},
                         {"f", Value::fromRecord(FileRef{QStringLiteral("/tmp/x.pdf")})}};
    runSync(any.putAll(mixed));
    resetStore();
    Box &back = open(QStringLiteral("surveydata"));
    for (const auto &[key, value] : mixed)
        EXPECT_EQ(back.get(key), value);

    store->closeAll();
    store->deleteBoxFromDisk(QStringLiteral("SurveyData"));
    EXPECT_FALSE(QFile::exists(dataPath("surveydata")));
}

TEST_F(BoxTest, FailedCompactionKeepsTheDataFileAndTriesAgainLater)
{
    Box &box = open(QStringLiteral("stuck"));
    runSync(box.putAll(ValueMap{{1, 0}, {2, 0}}));
    // A folder where the compaction file should go makes every compaction fail.
    const QString compaction = store->pathsOf(QStringLiteral("stuck")).compaction;
    ASSERT_TRUE(QDir().mkdir(compaction));
    // Sixty-one replacements reach the limit, but the folder blocks the compaction. The puts
    // themselves still succeed, and the dead frames stay in the old file.
    for (int i = 1; i <= 61; ++i)
        runSync(box.put(1, i));
    EXPECT_EQ(box.deadFrames(), 61);
    EXPECT_EQ(QFile(dataPath("stuck")).size(), box.fileLength());

    ASSERT_TRUE(QDir().rmdir(compaction));
    for (int i = 1; i <= 60; ++i)
        runSync(box.put(2, i));
    EXPECT_EQ(box.deadFrames(), 121); // not at every write
    // A failed compaction is tried again after another 61 dead frames: at 121 nothing happens
    // although the way is free, and at 122 the file is compacted.
    runSync(box.put(2, 61));
    EXPECT_EQ(box.deadFrames(), 0);
    resetStore();
    Box &again = open(QStringLiteral("stuck"));
    EXPECT_EQ(again.get(1), Value(61));
    EXPECT_EQ(again.get(2), Value(61));
}

namespace {

// What a walk over the frames from the start makes of a file: the frames kept, where the file
// ends, or the error of the first intact frame that does not decode.
struct Walk
{
    int frames = 0;
    qint64 end = 0;
    std::string error;
};

// next() returns false at the end of the file or at a damaged frame, and throws on an intact frame
// it cannot decode, so frames counts those before whichever comes first. stopOffset() tells where
// the kept part ends.
Walk walkFrames(const QByteArray &file, const TypeCodec &codec)
{
    Walk walk;
    FrameParser parser(file.constData(), file.size(), codec);
    Frame frame;
    try {
        while (parser.next(frame))
            ++walk.frames;
    } catch (const StoreDecodeError &e) {
        walk.error = e.what();
    }
    walk.end = parser.stopOffset();
    return walk;
}

} // namespace

// A file this large is decoded in parts on workers; whichever part meets a damaged or an
// undecodable frame, the box ends up as a walk from the start says.
TEST_F(BoxTest, LargeFileDecodedInPartsEndsOrFailsWhereAWalkFromTheStartWould)
{
    constexpr int kFrames = 4000;
    QList<QByteArray> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.append(frame(i, Value::fromRecord(sample(i))));
    // Damage changes frame damagedAt in place, while an undecodable frame is inserted ahead of
    // frame undecodableAt. An index of -1 matches nothing and leaves that change out.
    const auto file = [&](int damagedAt, int undecodableAt) {
        QByteArray out;
        for (int i = 0; i < kFrames; ++i) {
            if (i == undecodableAt)
                out += undecodableFrame(kFrames + i);
            QByteArray f = frames[i];
            // Byte 6 lies in the key, behind the 4 length bytes and the key kind, so the length
            // still holds and the checksum does not.
            if (i == damagedAt)
                f[6] = char(f[6] ^ 0x5a);
            out += f;
        }
        return out;
    };
    // Whichever comes first in the file decides. With damage at 1000 the box opens with 1000
    // frames, and the undecodable one at 3000 must not be reported even if a worker met it; the
    // other way round the opening fails.
    struct
    {
        const char *name;
        QByteArray file;
    } cases[] = {
            {"intact", file(-1, -1)},
            {"undecodable in a late part", file(-1, 3500)},
            {"undecodable in the first part", file(-1, 10)},
            {"damaged before an undecodable frame", file(1000, 3000)},
            {"undecodable before a damaged frame", file(3000, 1000)},
            {"damaged in a late part", file(3900, -1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the premise of the test: a file shrunk below this size might no longer be decoded
        // in parts.
        ASSERT_GT(c.file.size(), 1 << 20);
        const Walk walk = walkFrames(c.file, store->codec());
        store->closeAll();
        writeFile(dataPath("large"), c.file);
        if (!walk.error.empty()) {
            // The message is compared as well, so the opening has to report the same error the
            // walk met, whichever worker came upon it.
            try {
                open(QStringLiteral("large"), BoxKind::records<Sample>());
                ADD_FAILURE() << "opened";
            } catch (const StoreDecodeError &e) {
                EXPECT_EQ(std::string(e.what()), walk.error);
            }
            EXPECT_FALSE(store->isOpen(QStringLiteral("large")));
            EXPECT_EQ(readFile(dataPath("large")), c.file);
            EXPECT_TRUE(BoxLock::take(store->pathsOf(QStringLiteral("large")).lock).isHeld());
            continue;
        }
        Box &box = open(QStringLiteral("large"), BoxKind::records<Sample>());
        ASSERT_EQ(box.size(), walk.frames);
        EXPECT_EQ(box.fileLength(), walk.end);
        EXPECT_EQ(QFile(dataPath("large")).size(), walk.end);
        for (int i = 0; i < walk.frames; ++i)
            ASSERT_EQ(*box.find(i)->record<Sample>(), sample(i)) << i;
    }
}

TEST_F(BoxTest, PutAllLargerThanOneAppendWritesTheSameFramesAndReadsBack)
{
    Box &box = open(QStringLiteral("big"), BoxKind::records<Sample>());
    // Entry 5 of the batch replaces this one, which gives the single dead frame expected below.
    // Its frame stays first in the file.
    runSync(box.put(5, Value::fromRecord(sample(-5))));
    QByteArray expected = readFile(dataPath("big"));
    ValueMap entries;
    for (int i = 0; i < 8000; ++i) {
        entries.appendUnique(i, Value::fromRecord(sample(i)));
        expected += frame(i, *entries.find(i));
    }
    ASSERT_GT(expected.size(), 1 << 20);
    runSync(box.putAll(entries));
    // Compared inside EXPECT_TRUE, so a mismatch does not print more than a megabyte of bytes.
    EXPECT_TRUE(readFile(dataPath("big")) == expected);
    EXPECT_EQ(box.fileLength(), expected.size());
    EXPECT_EQ(box.deadFrames(), 1);

    resetStore();
    Box &again = open(QStringLiteral("big"), BoxKind::records<Sample>());
    ASSERT_EQ(again.size(), 8000);
    EXPECT_EQ(again.deadFrames(), 1);
    for (int i = 0; i < 8000; ++i)
        ASSERT_EQ(*again.find(i)->record<Sample>(), sample(i)) << i;
}

// Records handed over without a map: the bytes, the memory and the dead frames of putAll() of the
// map filled in their order, for an adapter that writes in place and one that does not, integer
// and text keys, a key given twice and a batch large enough to be copied into the box apart.
TEST_F(BoxTest, PutRecordsWritesWhatPutAllOfTheirMapWrites)
{
    // Id 2 comes twice, the second time with another name. Both frames are written, the later one
    // counts, and the earlier is the one dead frame.
    std::vector<Sample> samples{sample(7), sample(2), sample(9), sample(2)};
    samples.back().name = QStringLiteral("later");
    for (int i = 10; i < 40000; ++i)
        samples.push_back(sample(i));
    const std::vector<TabChoice> choices{TabChoice{1}, TabChoice{2}, TabChoice{3}};
    const auto idOf = [](const Sample &s) {
        return s.id;
    };
    // Choices 1, 2 and 3 get the keys b, a and b, so key b ends up with choice 3 and its first
    // frame is dead.
    const auto nameOf = [](const TabChoice &c) {
        return c.selected == 2 ? QStringLiteral("a") : QStringLiteral("b");
    };

    Box &direct = open(QStringLiteral("direct"), BoxKind::records<Sample>());
    Box &mapped = open(QStringLiteral("mapped"), BoxKind::records<Sample>());
    Box &directTabs = open(QStringLiteral("directTabs"), BoxKind::records<TabChoice>());
    Box &mappedTabs = open(QStringLiteral("mappedTabs"), BoxKind::records<TabChoice>());
    runSync(direct.putRecords(std::span<const Sample>(samples), idOf));
    runSync(directTabs.putRecords(std::span<const TabChoice>(choices), nameOf));
    ValueMap sampleMap;
    for (const Sample &s : samples)
        sampleMap.appendUnique(s.id, Value::fromRecord(s));
    runSync(mapped.putAll(sampleMap));
    ValueMap choiceMap;
    for (const TabChoice &c : choices)
        choiceMap.appendUnique(nameOf(c), Value::fromRecord(c));
    runSync(mappedTabs.putAll(choiceMap));

    ASSERT_GT(direct.fileLength(), 1 << 20);
    EXPECT_TRUE(readFile(dataPath("direct")) == readFile(dataPath("mapped")));
    // The paths are in lower case because a box's files are named by its lowered name.
    EXPECT_EQ(readFile(dataPath("directtabs")), readFile(dataPath("mappedtabs")));
    EXPECT_EQ(direct.keys(), mapped.keys());
    EXPECT_EQ(direct.values(), mapped.values());
    EXPECT_EQ(direct.find(2)->record<Sample>()->name, QStringLiteral("later"));
    EXPECT_EQ(direct.deadFrames(), 1);
    EXPECT_EQ(directTabs.keys(), (QList<MapKey>{"a", "b"}));
    EXPECT_EQ(*directTabs.find("b")->record<TabChoice>(), TabChoice{3});
    EXPECT_EQ(directTabs.deadFrames(), 1);

    resetStore();
    EXPECT_EQ(open(QStringLiteral("direct"), BoxKind::records<Sample>()).values(),
              open(QStringLiteral("mapped"), BoxKind::records<Sample>()).values());
}

TEST_F(BoxTest, PutRecordsOfATypeTheBoxDoesNotHoldChangesNothing)
{
    const std::vector<Sample> samples{sample(1)};
    const auto idOf = [](const Sample &s) {
        return s.id;
    };
    // A box of one record type refuses another, and one for lists of Sample refuses a single
    // Sample. The file stays at 0 bytes each time, while the untyped box below takes the same
    // records.
    const std::pair<const char *, BoxKind> refusing[]{
            {"tabs", BoxKind::records<TabChoice>()},
            {"lists", BoxKind::recordLists<Sample>()},
            {"texts", BoxKind::texts()},
    };
    for (const auto &[name, kind] : refusing) {
        Box &box = open(QString::fromLatin1(name), kind);
        EXPECT_THROW(runSync(box.putRecords(std::span<const Sample>(samples), idOf)),
                     StoreEncodeError)
                << kind.describe();
        EXPECT_TRUE(box.isEmpty());
        EXPECT_EQ(box.fileLength(), 0);
    }
    Box &any = open(QStringLiteral("any"));
    runSync(any.putRecords(std::span<const Sample>(samples), idOf));
    EXPECT_EQ(*any.find(1)->record<Sample>(), sample(1));
}

// A large batch whose last key the format cannot hold: its copies are dropped with the frames.
TEST_F(BoxTest, PutRecordsFailingAfterItsFirstAppendsLeavesTheBoxAsItWas)
{
    std::vector<Sample> samples;
    for (int i = 0; i < 40000; ++i)
        samples.push_back(sample(i));
    // The refused key comes last of 40000, so frames already appended must be cut off again for
    // the file to return to 0 bytes.
    samples.back().id = -1;
    Box &box = open(QStringLiteral("records"), BoxKind::records<Sample>());
    EXPECT_THROW(runSync(box.putRecords(std::span<const Sample>(samples),
                                        [](const Sample &s) { return s.id; })),
                 StoreEncodeError);
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(box.fileLength(), 0);
    resetStore();
    EXPECT_TRUE(open(QStringLiteral("records"), BoxKind::records<Sample>()).isEmpty());
}

// Failures after part of the batch is in the file: the file is cut back and memory never changed.
TEST_F(BoxTest, PutAllFailingAfterItsFirstAppendsLeavesTheBoxAsItWas)
{
    struct Unregistered
    {
        bool operator==(const Unregistered &) const = default;
    };
    Box &box = open(QStringLiteral("partly"));
    runSync(box.putAll(ValueMap{{1, "before"}, {"t", "kept"}}));
    const qint64 length = box.fileLength();
    const qint64 nextKey = box.nextAutoKey();
    int events = 0;
    box.watch({}, &box, [&events](const BoxEvent &) { ++events; });
    // Runs from the highest key down and contains key 1, so a batch that changed memory too early
    // would show as a new value for it.
    ValueMap large;
    for (int i = 5000; i >= 0; --i)
        large.appendUnique(i, Value::fromRecord(sample(i)));
    ValueMap refusedLate = large;
    // Stands behind 5001 records that can be stored, so encoding reaches it last.
    refusedLate.insert("last", Value::fromRecord(Unregistered{}));

    // No more than about half the batch fits under the file size limit.
    struct sigaction ignore
    {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // 700 << 10 leaves 716800 bytes beyond the present length, room for first appends but not for
    // the whole batch.
    limited.rlim_cur = rlim_t(length + (700 << 10));
    setrlimit(RLIMIT_FSIZE, &limited);
    EXPECT_THROW(runSync(box.putAll(large)), StoreIoError);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);

    // The limit is lifted by now, so this batch fails for its last value alone.
    EXPECT_THROW(runSync(box.putAll(refusedLate)), StoreEncodeError);

    EXPECT_EQ(box.keys(), (QList<MapKey>{1, "t"}));
    EXPECT_EQ(box.get(1), Value("before"));
    EXPECT_EQ(box.nextAutoKey(), nextKey);
    EXPECT_EQ(box.deadFrames(), 0);
    EXPECT_EQ(box.fileLength(), length);
    EXPECT_EQ(QFile(dataPath("partly")).size(), length);
    EXPECT_EQ(events, 0);
    resetStore();
    EXPECT_EQ(open(QStringLiteral("partly")).keys(), (QList<MapKey>{1, "t"}));
}

// Puts, batches and deletions in every key order against a plain ordered model.
TEST_F(BoxTest, WritesInAnyKeyOrderKeepTheOrderAndReadBack)
{
    Box &box = open(QStringLiteral("mixed"));
    // Two maps, because a box lists integer keys ahead of texts; walking one and then the other
    // gives its key order.
    std::map<qint64, int> ints;
    std::map<QString, int> texts;
    // The fixed seed gives the same sequence of writes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Integers from 0 to 599, and about a quarter texts: n = 3 gives "k3" and n = 4 gives "ék4".
    // The range is small enough for keys to come up again and be replaced or deleted.
    const auto anyKey = [&random]() -> MapKey {
        const int n = int(random() % 600);
        if (random() % 4 == 0)
            return QStringLiteral("%1k%2").arg(n % 3 ? QStringLiteral("é") : QString()).arg(n);
        return n;
    };
    const auto remember = [&](const MapKey &key, int value) {
        if (key.isInt())
            ints[key.toInt()] = value;
        else
            texts[key.toText()] = value;
    };
    const auto forget = [&](const MapKey &key) {
        if (key.isInt())
            ints.erase(key.toInt());
        else
            texts.erase(key.toText());
    };
    for (int round = 1; round <= 400; ++round) {
        switch (random() % 5) {
        case 0:
            remember(MapKey(round + 1000), round); // beyond every key so far
            runSync(box.put(round + 1000, round));
            break;
        case 1: {
            const MapKey key = anyKey();
            remember(key, round);
            runSync(box.put(key, round));
            break;
        }
        case 2: {
            // Ascending, descending or scattered, some keys twice.
            ValueMap batch;
            // Starts at 40 or above and takes at most 40 entries, so a descending batch goes no
            // lower than 40 - 39 = 1 and never meets a negative key, which would be refused.
            const int from = 40 + int(random() % 560);
            const int step = random() % 2 ? 1 : -1;
            const int n = 1 + int(random() % 40);
            for (int i = 0; i < n; ++i) {
                const MapKey key = random() % 3 ? MapKey(from + step * i) : anyKey();
                // Each entry gets its own value, such as 305 for entry 5 of round 3, which shows
                // which of two equal keys counted last.
                batch.appendUnique(key, round * 100 + i);
                remember(key, round * 100 + i);
            }
            runSync(box.putAll(batch));
            break;
        }
        case 3: {
            QList<MapKey> keys;
            // The list may be empty, repeat a key or name absent ones. The model ignores what it
            // lacks, as the box has to.
            for (int i = int(random() % 30); i > 0; --i)
                keys.append(anyKey());
            for (const MapKey &key : keys)
                forget(key);
            runSync(box.deleteAll(keys));
            break;
        }
        default: {
            const MapKey key = anyKey();
            forget(key);
            runSync(box.deleteKey(key));
            break;
        }
        }
    }
    QList<MapKey> keys;
    ValueList values;
    for (const auto &[k, v] : ints) {
        keys.append(k);
        values.append(v);
    }
    for (const auto &[k, v] : texts) {
        keys.append(k);
        values.append(v);
    }
    EXPECT_EQ(box.keys(), keys);
    EXPECT_EQ(box.values(), values);
    // The count kept up during the writes must match the one the reopening derives from the file.
    const qint64 dead = box.deadFrames();

    resetStore();
    Box &again = open(QStringLiteral("mixed"));
    EXPECT_EQ(again.keys(), keys);
    EXPECT_EQ(again.values(), values);
    EXPECT_EQ(again.deadFrames(), dead);
}

// The same settling as above in a file large enough to be decoded in parts: replaced values,
// deletions and text keys fall in different parts, and a compaction afterwards keeps them.
TEST_F(BoxTest, LargeFileWithReplacementsDeletionsAndTextKeysSettlesAcrossItsParts)
{
    Box &box = open(QStringLiteral("spread"));
    std::map<qint64, QString> ints;
    std::map<QString, QString> texts;
    // Carries the file past the 1 << 20 bytes asserted below: 3000 times 400 is already 1200000.
    const QString padding(400, QLatin1Char('x'));
    ValueMap batch;
    for (int i = 0; i < 3000; ++i) {
        const QString value = padding + QString::number(i);
        // Numbers 3, 10, 17 and so on become text keys, which leaves those integers unused at
        // first.
        if (i % 7 == 3) {
            const QString key = QStringLiteral("k%1").arg(i);
            texts[key] = value;
            batch.appendUnique(key, value);
        } else {
            ints[i] = value;
            batch.appendUnique(i, value);
        }
    }
    runSync(box.putAll(batch));
    // Some of these numbers, such as 80, went in as texts, so the put adds an integer key next to
    // k80 instead of replacing it.
    for (int i = 11; i < 3000; i += 23) {
        runSync(box.put(i, QStringLiteral("again %1").arg(i)));
        ints[i] = QStringLiteral("again %1").arg(i);
    }
    for (int i = 5; i < 3000; i += 31) {
        runSync(box.deleteKey(i));
        ints.erase(i);
    }
    runSync(box.deleteKey(QStringLiteral("k10")));
    texts.erase(QStringLiteral("k10"));
    ASSERT_GT(box.fileLength(), 1 << 20);
    // There are 196: 111 replaced values, 84 deleted integers and k10. That is above sixty but
    // below 15 percent of the 2934 live entries, so the file is not compacted yet.
    ASSERT_GT(box.deadFrames(), 150);

    const auto expectModel = [&](const Box &b) {
        QList<MapKey> keys;
        ValueList values;
        for (const auto &[k, v] : ints) {
            keys.append(k);
            values.append(v);
        }
        for (const auto &[k, v] : texts) {
            keys.append(k);
            values.append(v);
        }
        EXPECT_EQ(b.keys(), keys);
        EXPECT_EQ(b.values(), values);
    };
    const qint64 dead = box.deadFrames();
    const qint64 next = box.nextAutoKey();
    resetStore();
    Box &again = open(QStringLiteral("spread"));
    expectModel(again);
    EXPECT_EQ(again.deadFrames(), dead);
    EXPECT_EQ(again.nextAutoKey(), next);

    // Enough deletions now to compact: what is left reads back the same.
    const qint64 length = again.fileLength();
    // erase() tells whether the model still had the key, so absent integers are skipped. The
    // several hundred deletions left bring the dead frames past 15 percent of the shrinking number
    // of live entries.
    for (int i = 0; i < 900; ++i) {
        if (ints.erase(i))
            runSync(again.deleteKey(i));
    }
    // Deletions by themselves append and make the file longer, so a shorter file proves that a
    // compaction ran.
    EXPECT_LT(again.fileLength(), length);
    expectModel(again);
    resetStore();
    expectModel(open(QStringLiteral("spread")));
}
