// Compaction under failure, frames this program would not write itself, and keys no box holds.
//
// This program replaces the C library's open() with a pass-through that can be told to fail one
// call on a file of the test's folder: that is how a failing open during a compaction is made,
// whichever file the compaction opens.

#include "store_fixtures.h"

#include "database/box_frame.h"

#include <QtEndian>

#include <zlib.h>

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <limits>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Open calls on files under `g_folder` are counted while armed; the one numbered `g_failAt`
// (from 0) fails with EMFILE.
std::atomic<bool> g_armed{false};
std::atomic<int> g_seen{0};
std::atomic<int> g_failAt{-1};
std::atomic<int> g_failed{0};
QByteArray g_folder;

using OpenFn = int (*)(const char *, int, ...);

int interposedOpen(OpenFn real, const char *path, int flags, va_list args)
{
    int mode = 0;
    if (flags & (O_CREAT | O_TMPFILE))
        mode = va_arg(args, int);
    // The folder is opened only to flush its names, which may fail without harm: only the
    // files' opens are made to fail.
    const bool folder = (flags & O_DIRECTORY) && (flags & O_TMPFILE) != O_TMPFILE;
    if (g_armed && path && !folder && !g_folder.isEmpty()
        && std::strncmp(path, g_folder.constData(), size_t(g_folder.size())) == 0) {
        if (g_seen++ == g_failAt) {
            ++g_failed;
            errno = EMFILE;
            return -1;
        }
    }
    return real(path, flags, mode);
}

OpenFn realOpen(const char *name)
{
    return reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, name));
}

} // namespace

// Named by their symbols, so that whatever the C headers redirect open() to is covered.
extern "C" int tarvikTestOpen(const char *path, int flags, ...) __asm__("open");
extern "C" int tarvikTestOpen64(const char *path, int flags, ...) __asm__("open64");

extern "C" int tarvikTestOpen(const char *path, int flags, ...)
{
    static const OpenFn real = realOpen("open");
    va_list args;
    va_start(args, flags);
    const int fd = interposedOpen(real, path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int tarvikTestOpen64(const char *path, int flags, ...)
{
    static const OpenFn real = realOpen("open64");
    va_list args;
    va_start(args, flags);
    const int fd = interposedOpen(real, path, flags, args);
    va_end(args);
    return fd;
}

namespace {

class BoxEdgeTest : public StoreFixture
{
protected:
    void TearDown() override { g_armed = false; }

    // Arms the failure of the open call numbered `n` on a file of the store's folder.
    void failOpenNumber(int n)
    {
        g_folder = QFile::encodeName(dir.path());
        g_seen = 0;
        g_failed = 0;
        g_failAt = n;
        g_armed = true;
    }

    QByteArray frame(const MapKey &key, const Value &value)
    {
        QByteArray out;
        appendFrame(out, key, &value, store->codec());
        return out;
    }
};

// A frame around hand-written key and value bytes, with its length and checksum.
QByteArray frameAround(const char *keyAndValue)
{
    QByteArray body = hex("00000000") + hex(keyAndValue);
    qToLittleEndian(quint32(body.size() + 4), body.data());
    const quint32 crc = quint32(
            crc32_z(0, reinterpret_cast<const Bytef *>(body.constData()), size_t(body.size())));
    char tail[4];
    qToLittleEndian(crc, tail);
    return body + QByteArray(tail, 4);
}

} // namespace

TEST_F(BoxEdgeTest, FailingOpenDuringCompactionLeavesTheBoxOpenWithEveryValue)
{
    // Each round lets one more open through, until a compaction needs no further one.
    for (int allowed = 0;; ++allowed) {
        ASSERT_LT(allowed, 5) << "compaction keeps opening files";
        SCOPED_TRACE(allowed);
        const QString name = QStringLiteral("round%1").arg(allowed);
        Box &box = open(name);
        runSync(box.putAll(ValueMap{{1, 0}, {2, "two"}}));
        for (int i = 1; i <= 60; ++i)
            runSync(box.put(1, i));
        ASSERT_EQ(box.deadFrames(), 60);

        failOpenNumber(allowed);
        runSync(box.put(1, 61)); // the 61st dead frame compacts
        g_armed = false;
        const bool failed = g_failed > 0;
        if (allowed == 0) {
            ASSERT_TRUE(failed) << "open() is not interposed: nothing was made to fail";
        }

        EXPECT_TRUE(box.isOpen());
        EXPECT_EQ(box.deadFrames(), failed ? 61 : 0);
        runSync(box.put(3, "after"));
        EXPECT_EQ(box.get(1), Value(61));
        EXPECT_FALSE(QFile::exists(store->pathsOf(name).compaction));

        resetStore();
        Box &again = open(name);
        EXPECT_EQ(again.keys(), (QList<MapKey>{1, 2, 3}));
        EXPECT_EQ(again.get(1), Value(61));
        EXPECT_EQ(again.get(2), Value("two"));
        EXPECT_EQ(again.get(3), Value("after"));
        if (!failed)
            break;
    }
}

TEST_F(BoxEdgeTest, FramesThisProgramWouldWriteOtherwiseOpenAndSurviveCompaction)
{
    // Keys the store's maps may hold besides integers and texts, and integers stored as doubles
    // beyond the 64-bit range.
    const QByteArray odd = frameAround("00 01000000"
                                       "  0b 03000000  03 01 04 01000000 74  00 00"
                                       "  02 000000000000f83f 01 000000000000f03f")
            + frameAround("00 02000000  01 408cb5781daf1544")
            + frameAround("00 03000000  06 02000000 000000000000e0c3 408cb5781daf1544");
    writeFile(dataPath("odd"), odd);

    Box &box = open(QStringLiteral("odd"));
    ValueMap keys;
    keys.insert(MapKey::boolean(true), "t");
    keys.insert(MapKey::null(), Value());
    keys.insert(MapKey::decimal(1.5), 1);
    EXPECT_EQ(box.get(1), Value(keys));
    EXPECT_EQ(box.get(1).toMap().keys(), keys.keys());
    EXPECT_EQ(box.get(2).toInt(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(
            box.get(3),
            Value(ValueList{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()},
                  ListKind::Int));

    for (int i = 0; i <= 61; ++i)
        runSync(box.put(4, i));
    ASSERT_EQ(box.deadFrames(), 0);
    EXPECT_EQ(readFile(dataPath("odd")), odd + frame(4, 61));
    EXPECT_EQ(box.get(1), Value(keys));

    // Re-encoded, the map is its own bytes again.
    EXPECT_EQ(frame(1, box.get(1)), odd.left(frame(1, box.get(1)).size()));
}

TEST_F(BoxEdgeTest, KeysOfKindsNoFrameHoldsAreRefusedAndNeverFound)
{
    Box &box = open(QStringLiteral("keys"));
    runSync(box.putAll(ValueMap{{"", "empty text"}, {0, "zero"}}));
    const qint64 length = box.fileLength();
    for (const MapKey &key : {MapKey::null(), MapKey::boolean(false), MapKey::decimal(0.0)}) {
        SCOPED_TRACE(key.toString().toStdString());
        EXPECT_FALSE(box.containsKey(key));
        EXPECT_THROW(runSync(box.put(key, 1)), StoreEncodeError);
        runSync(box.deleteKey(key));
    }
    EXPECT_EQ(box.fileLength(), length);
    EXPECT_EQ(box.get(""), Value("empty text"));
    EXPECT_EQ(box.get(0), Value("zero"));
}
