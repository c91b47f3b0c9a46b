/*
 * Damages a byte image made of frames of many value kinds and checks how reading copes. One test
 * feeds the bytes straight to the parser, where a broken invariant aborts the process; the other
 * writes them to a box file and opens it through the store. Both use recorded offsets and lengths
 * to aim edits at one frame, and both sometimes recompute its checksum so the damage gets past it.
 */
#include "frame_fuzz_support.h"
#include "store_fixtures.h"

#include <QtEndian>

#include <zlib.h>

#include <random>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// A file with frames of every kind, and the frame boundaries.
struct Seed
{
    QByteArray bytes;
    QList<std::pair<qsizetype, qsizetype>> frames; // offset, length
};

Seed makeSeed(const TypeCodec &codec)
{
    const Value values[] = {
            Value(),
            Value(3),
            Value(2.5),
            Value(true),
            Value(QStringLiteral("élément")),
            Value(QByteArray("\x00\x01\xff", 3)),
            Value(ValueList{1, 2, 3}, ListKind::Int),
            Value(ValueList{0.5}, ListKind::Double),
            Value(ValueList{true}, ListKind::Bool),
            Value(ValueList{"a", "bc"}, ListKind::Text),
            Value(ValueList{Value(), 1, ValueList{"x"}}),
            Value(ValueMap{{1, "a"}, {"k", ValueMap{{"z", 2.0}}}}),
            Value(QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC)),
            Value((qint64(1) << 60) + 1),
            Value::fromRecord(sample(5)),
            Value::fromRecord(TabChoice{2}),
            Value::fromRecord(FileRef{QStringLiteral("/x/y")}),
            Value::fromRecord(TimeOfDay{9, 45}),
    };
    Seed seed;
    int i = 0;
    for (const Value &v : values) {
        const qsizetype at = seed.bytes.size();
        // Even positions get integer keys and odd ones text keys, so 0 gives 0 and 1 gives "key1";
        // the seed holds both key forms.
        const MapKey key = i % 2 ? MapKey(QStringLiteral("key%1").arg(i)) : MapKey(i);
        const quint32 n = appendFrame(seed.bytes, key, &v, codec);
        seed.frames.append({at, n});
        ++i;
    }
    const qsizetype at = seed.bytes.size();
    seed.frames.append({at, appendFrame(seed.bytes, 4, nullptr, codec)});
    return seed;
}

void fixChecksum(QByteArray &bytes, qsizetype at, qsizetype length)
{
    if (length < 8 || at + length > bytes.size())
        return;
    // The checksum fills the last four bytes and covers all before them, the length field
    // included: in a 20-byte frame, bytes 0 to 15 are summed and 16 to 19 written.
    const quint32 crc = quint32(crc32_z(0, reinterpret_cast<const Bytef *>(bytes.constData() + at),
                                        size_t(length - 4)));
    qToLittleEndian(crc, bytes.data() + at + length - 4);
}

} // namespace

// Random damage, including damage behind a correct checksum so that the decoder sees it.
TEST(FrameFuzzTest, DamagedInputNeverCrashesOrHangs)
{
    TypeCodec codec;
    registerTestAdapters(codec);
    const Seed seed = makeSeed(codec);
    ASSERT_EQ(parseFuzzInput(codec, seed.bytes.constData(), seed.bytes.size()), seed.frames.size());

    const unsigned s = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << s);
    std::mt19937 rng(s);
    // Gives 0 to n - 1, and 0 for an n of 0 or less, which occurs once a cut has emptied the bytes
    // and would otherwise divide by zero.
    auto pick = [&rng](qsizetype n) {
        return qsizetype(rng() % quint64(std::max<qsizetype>(n, 1)));
    };

    int decoded = 0;
    for (int round = 0; round < 200000; ++round) {
        QByteArray bytes = seed.bytes;
        const auto [at, length] = seed.frames[pick(seed.frames.size())];
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const int kind = int(rng() % 6);
            // Edits inside the frame need it whole: an earlier cut may have removed it.
            if (kind != 3 && kind != 4 && at + length > bytes.size())
                continue;
            switch (kind) {
            case 0: // flip a bit inside one frame
                // Offsets 4 to length - 5, which leaves out the length field and the checksum; a
                // 20-byte frame is edited in bytes 4 to 15.
                bytes[at + 4 + pick(length - 8)] ^= char(1 << (rng() % 8));
                break;
            case 1: // a random byte
                bytes[at + 4 + pick(length - 8)] = char(rng());
                break;
            case 2: // a random 32-bit number, often a count
                // Four bytes are written, so the range is three shorter than for a single byte,
                // and 12 is the smallest length that leaves room.
                if (length >= 12)
                    qToLittleEndian(quint32(rng() % 4 ? rng() % 64 : rng()),
                                    bytes.data() + at + 4 + pick(length - 11));
                break;
            case 3: // cut the file
                bytes.truncate(pick(bytes.size()));
                break;
            case 4: // insert junk
                bytes.insert(pick(bytes.size()), QByteArray(int(1 + rng() % 8), char(rng())));
                break;
            case 5: // a wrong frame length
                // Three times in four the length is off by -4 to 4, where 0 leaves it unchanged;
                // otherwise it is a random 32-bit number.
                qToLittleEndian(quint32(rng() % 4 ? length + int(rng() % 9) - 4 : rng()),
                                bytes.data() + at);
                break;
            }
        }
        if (rng() % 4)
            fixChecksum(bytes, at, length);
        if (parseFuzzInput(codec, bytes.constData(), bytes.size()) > 0)
            ++decoded;
    }
    EXPECT_GT(decoded, 0);
}

// The same damage through a real box: it opens with a prefix of its file, or refuses.
class FrameFuzzBoxTest : public StoreFixture
{ };

TEST_F(FrameFuzzBoxTest, DamagedBoxFilesOpenWithAPrefixOrRefuse)
{
    const Seed seed = makeSeed(store->codec());
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = seed.bytes;
        const auto [at, length] = seed.frames[qsizetype(rng() % quint64(seed.frames.size()))];
        bytes[at + 4 + qsizetype(rng() % quint64(length - 8))] ^= char(1 << (rng() % 8));
        if (rng() % 2)
            fixChecksum(bytes, at, length);
        if (rng() % 2)
            bytes.truncate(qsizetype(rng() % quint64(bytes.size())));
        // Closing first makes the next open read the new file instead of meeting a box that is
        // still open.
        store->closeAll();
        writeFile(dataPath("fuzz"), bytes);
        try {
            Box &box = open(QStringLiteral("fuzz"));
            const QByteArray kept = readFile(dataPath("fuzz"));
            // Opening may shorten the file but must not alter or add a byte, and a second open of
            // what is left must give the same keys.
            ASSERT_EQ(kept, bytes.left(kept.size()));
            ASSERT_EQ(box.fileLength(), kept.size());
            const QList<MapKey> keys = box.keys();
            store->closeAll();
            ASSERT_EQ(open(QStringLiteral("fuzz")).keys(), keys);
        } catch (const StoreDecodeError &) {
            // A refused open must leave the file exactly as it was.
            ASSERT_EQ(readFile(dataPath("fuzz")), bytes);
        }
    }
}
