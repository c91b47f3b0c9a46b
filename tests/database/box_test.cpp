#include "store_fixtures.h"

#include "database/box_frame.h"

#include <QDir>
#include <QtEndian>

#include <zlib.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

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

TEST_F(BoxTest, WorkedExamplesComeOutByteForByte)
{
    Box &tab = open(QStringLiteral("equipmentGeneralTab"), BoxKind::records<TabChoice>());
    runSync(tab.put("data", Value::fromRecord(TabChoice{2})));
    EXPECT_EQ(readFile(dataPath("equipmentgeneraltab")).toHex(' ').toStdString(),
              hex("1a000000 0104 64617461 7d 01 00 01 0000000000000040 88ef4826")
                      .toHex(' ')
                      .toStdString());

    Box &box = open(QStringLiteral("cache"));
    runSync(box.put(7, Value()));
    runSync(box.deleteKey(7));
    EXPECT_EQ(readFile(dataPath("cache")).toHex(' ').toStdString(),
              hex("0e000000 00 07000000 00 d584634f  0d000000 00 07000000 40cb918a")
                      .toHex(' ')
                      .toStdString());

    resetStore();
    Box &again = open(QStringLiteral("equipmentGeneralTab"), BoxKind::records<TabChoice>());
    ASSERT_NE(again.find("data"), nullptr);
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
    EXPECT_THROW(BoxLock::take(paths.lock), StoreLockedError);
    store->closeAll();
    EXPECT_TRUE(QFile::exists(paths.data));
    // The lock file stays, free for the next opener.
    EXPECT_TRUE(QFile::exists(paths.lock));
    EXPECT_TRUE(BoxLock::take(paths.lock).isHeld());
}

// A program that opened the lock file just before the holder closed the box, and locks it just
// after, holds the box: nobody else may get it then.
TEST_F(BoxTest, WhoLocksTheLockFileOpenedBeforeTheCloseOwnsTheBox)
{
    const QString lockPath = store->pathsOf(QStringLiteral("shared")).lock;
    open(QStringLiteral("shared"));
    const int early = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(early, 0);
    store->closeAll();
    ASSERT_EQ(::flock(early, LOCK_EX | LOCK_NB), 0);

    Store late;
    late.setHomePath(dir.path());
    EXPECT_THROW(late.openBox(QStringLiteral("shared")), StoreLockedError);
    ::close(early);
    EXPECT_NO_THROW(late.openBox(QStringLiteral("shared")));
}

TEST_F(BoxTest, DamagedEndsAreCutBackToTheLastGoodFrame)
{
    const QByteArray a = frame(1, "first");
    const QByteArray b = frame(2, "second");
    const QByteArray c = frame("c", "third");
    const QByteArray whole = a + b + c;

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

TEST_F(BoxTest, IntactFrameThatCannotBeDecodedFailsTheOpening)
{
    auto withCrc = [this](const QByteArray &inner) {
        // A frame around arbitrary key-and-value bytes, with a correct checksum.
        QByteArray body = hex("00000000") + inner;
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
    EXPECT_EQ(again.deadFrames(), 1);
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
    EXPECT_EQ(box.fileLength(), length + 13);
    EXPECT_EQ(box.deadFrames(), 1);
}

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

TEST_F(BoxTest, CompactionKeepsTheOrderOfTheFramesInTheFile)
{
    Box &box = open(QStringLiteral("order"));
    runSync(box.put(5, "five"));
    runSync(box.put("b", "bee"));
    runSync(box.put(1, 0));
    runSync(box.put("a", "ay"));
    runSync(box.put(3, "three"));
    runSync(box.deleteKey(3));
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
    Box &box = open(QStringLiteral("settle"));
    EXPECT_EQ(box.get(1), Value("compacted"));
    EXPECT_FALSE(QFile::exists(paths.compaction));
    EXPECT_EQ(readFile(paths.data), frame(1, "compacted"));

    // Next to a data file, a compaction file was not finished: it goes.
    store->closeAll();
    writeFile(paths.compaction, frame(1, "half"));
    Box &again = open(QStringLiteral("settle"));
    EXPECT_EQ(again.get(1), Value("compacted"));
    EXPECT_FALSE(QFile::exists(paths.compaction));
}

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
    EXPECT_EQ(runSync(again.clear()), 5);
    EXPECT_EQ(runSync(again.add("e")), 0);
}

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
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = rlim_t(length + 10);
    setrlimit(RLIMIT_FSIZE, &limited);

    EXPECT_THROW(runSync(box.put(1, QString(100, QLatin1Char('x')))), StoreIoError);
    EXPECT_THROW(runSync(box.putAll(ValueMap{{7, QString(100, QLatin1Char('y'))}, {"t", 1}})),
                 StoreIoError);
    EXPECT_THROW(runSync(box.deleteKey(1)), StoreIoError);
    // Unawaited, a failed write reports nowhere but still sets everything back.
    box.put(2, QString(100, QLatin1Char('z')));

    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_EQ(box.keys(), intKeys({1}));
    EXPECT_EQ(box.get(1), Value("before"));
    EXPECT_EQ(box.nextAutoKey(), nextKey);
    EXPECT_EQ(box.deadFrames(), 0);
    EXPECT_EQ(box.fileLength(), length);
    EXPECT_EQ(QFile(dataPath("full")).size(), length);
    EXPECT_EQ(events, 0);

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
    box.watch({}, &box, [&removed](const BoxEvent &e) {
        EXPECT_TRUE(e.deleted);
        removed.append(e.key);
    });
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
    for (int i = 1; i <= 61; ++i)
        runSync(box.put(1, i));
    EXPECT_EQ(box.deadFrames(), 61);
    EXPECT_EQ(QFile(dataPath("stuck")).size(), box.fileLength());

    ASSERT_TRUE(QDir().rmdir(compaction));
    for (int i = 1; i <= 60; ++i)
        runSync(box.put(2, i));
    EXPECT_EQ(box.deadFrames(), 121); // not at every write
    runSync(box.put(2, 61));
    EXPECT_EQ(box.deadFrames(), 0);
    resetStore();
    Box &again = open(QStringLiteral("stuck"));
    EXPECT_EQ(again.get(1), Value(61));
    EXPECT_EQ(again.get(2), Value(61));
}
