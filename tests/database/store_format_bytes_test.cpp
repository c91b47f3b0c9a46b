// Bytes written out by hand from the store's format, not by its writer: a writer and a reader
// that agree with each other but not with the format are caught here. Every value kind has its
// bytes, checked both ways, with the program's own adapters registered.

#include "store_fixtures.h"

#include "database/box_frame.h"
#include "database/file_ref.h"
#include "models/access/menu_item.h"
#include "models/equipment/equipment.h"
#include "models/equipment/naming_settings.h"
#include "storages/store_layout.h"

#include <limits>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// A double holds kMin, -2^63, exactly, so it is written in the plain integer form. It cannot hold
// kMax exactly, so that one goes out as decimal digits.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

class StoreFormatBytesTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so the codec is new too and needs its
    // adapters before a record can be encoded or decoded.
    void SetUp() override { registerStoreAdapters(codec); }

    QByteArray encode(const Value &v) const { return encodeValue(codec, v); }
    Value decode(const QByteArray &bytes) const { return decodeValue(codec, bytes); }
    // Same kind, same content, and what equality leaves aside: exact integers, declared list
    // kinds, time specs.
    static void expectSame(const Value &got, const Value &want)
    {
        EXPECT_EQ(got.type(), want.type());
        EXPECT_EQ(got, want);
        if (want.isInt()) {
            // Comparing as qint64 tells 2^53 from 2^53 + 1, which become the same number once
            // turned into doubles.
            EXPECT_EQ(got.toInt(), want.toInt());
        }
        if (want.isList()) {
            EXPECT_EQ(got.listKind(), want.listKind());
        }
        if (want.isDateTime()) {
            EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec());
        }
        if (want.isMap()) {
            EXPECT_EQ(got.toMap().keys(), want.toMap().keys()); // in order, of the same kinds
        }
    }

    TypeCodec codec;
};

struct HandCase
{
    const char *name;
    Value value;
    const char *bytes;
};

// Two fields are left unset on purpose. In the expected bytes the count is still 08, and fields 02
// and 04 are present with the null byte 00 as their value. The name has 11 letters but a length of
// 0c, 12, because É takes two bytes in UTF-8.
MenuItem equipmentMenu()
{
    MenuItem m;
    m.id = 2;
    m.name = QStringLiteral("Équipements");
    m.isDefault = false;
    m.isMenuItem = true;
    m.parentId = 1;
    m.slug = QStringLiteral("equipment");
    return m;
}

// Holds the key kinds that the plain "map" case lacks. The keys are in no sorted order (true
// before false, the decimal last), and the expected bytes list them just so: the map must keep
// insertion order.
ValueMap keysOfEveryKind()
{
    ValueMap m;
    m.insert(MapKey::null(), "n");
    m.insert(MapKey::boolean(true), 1);
    m.insert(MapKey::boolean(false), 0);
    m.insert(MapKey::decimal(1.5), "d");
    return m;
}

// Paired below with a key byte of ff, so it shows that a boolean key, like a boolean value, is
// true for a byte other than 01.
ValueMap trueKeyToNull()
{
    ValueMap m;
    m.insert(MapKey::boolean(true), Value());
    return m;
}

// The keys 1 and 1.0 have the same eight content bytes and differ in the kind byte alone, 01
// against 02. They must stay two entries, so key comparison has to take the kind into account.
ValueMap oneAndOnePointZero()
{
    ValueMap m;
    m.insert(1, "i");
    m.insert(MapKey::decimal(1.0), "d");
    return m;
}

} // namespace

// A value starts with a kind byte. Integers travel as little-endian doubles, and text has a
// four-byte length counted in UTF-8 bytes: "é€" is two characters but has length 5. A list of one
// declared kind leaves out the kind byte of its elements, while the general list, 0a, gives one to
// each element. An integer that a double would round, such as 2^53 + 1, becomes a one-byte digit
// count, 10 (16), and its decimal digits.
TEST_F(StoreFormatBytesTest, EveryKindReadsFromAndWritesToItsHandWrittenBytes)
{
    // A record made of fields is a type byte, a field count, then pairs of field number and value.
    // Position{48.5, nullopt} is type 32, count 02, field 00 with a decimal, field 01 with null.
    // The file and the time of day have no count or field numbers: their content follows the type
    // byte directly.
    const HandCase cases[] = {
            {"null", Value(), "00"},
            {"integer", Value(3), "01 0000000000000840"},
            {"negative integer", Value(-2), "01 00000000000000c0"},
            {"integer 2^53", Value(qint64(1) << 53), "01 0000000000004043"},
            {"lowest integer", Value(kMin), "01 000000000000e0c3"},
            {"decimal", Value(2.5), "02 0000000000000440"},
            {"negative zero", Value(-0.0), "02 0000000000000080"},
            {"true", Value(true), "03 01"},
            {"false", Value(false), "03 00"},
            {"empty text", Value(QString()), "04 00000000"},
            {"text", Value(QStringLiteral("é€")), "04 05000000 c3a9 e282ac"},
            {"bytes", Value(QByteArray::fromHex("00ff10")), "05 03000000 00ff10"},
            {"integer list", Value(ValueList{1, -1}, ListKind::Int),
             "06 02000000 000000000000f03f 000000000000f0bf"},
            {"empty integer list", Value(ValueList{}, ListKind::Int), "06 00000000"},
            {"decimal list", Value(ValueList{0.5, 1.5}, ListKind::Double),
             "07 02000000 000000000000e03f 000000000000f83f"},
            {"boolean list", Value(ValueList{true, false, true}, ListKind::Bool),
             "08 03000000 010001"},
            {"text list", Value(ValueList{"a", QStringLiteral("éb")}, ListKind::Text),
             "09 02000000 01000000 61 03000000 c3a962"},
            {"list", Value(ValueList{1, "a", Value()}),
             "0a 03000000 01 000000000000f03f 04 01000000 61 00"},
            {"map", Value(ValueMap{{"k", 1}, {2, true}}),
             "0b 02000000 04 01000000 6b 01 000000000000f03f 01 0000000000000040 03 01"},
            {"map with null, boolean and decimal keys", Value(keysOfEveryKind()),
             "0b 04000000 00 04 01000000 6e  03 01 01 000000000000f03f  03 00 01 0000000000000000"
             "  02 000000000000f83f 04 01000000 64"},
            {"map with the keys 1 and 1.0", Value(oneAndOnePointZero()),
             "0b 02000000 01 000000000000f03f 04 01000000 69  02 000000000000f03f 04 01000000 64"},
            {"integer beyond 2^53", Value((qint64(1) << 53) + 1),
             "11 10 39303037313939323534373430393933"},
            {"negative integer beyond 2^53", Value(-(qint64(1) << 53) - 1),
             "11 11 2d39303037313939323534373430393933"},
            {"highest integer", Value(kMax), "11 13 39323233333732303336383534373735383037"},
            {"date and time in UTC", Value(QDateTime::fromMSecsSinceEpoch(1709540130250, Qt::UTC)),
             "12 00a0dc8388e07842 01"},
            {"local date and time", Value(QDateTime::fromMSecsSinceEpoch(1000, Qt::LocalTime)),
             "12 0000000000408f40 00"},
            {"record", Value::fromRecord(equipmentMenu()),
             "21 08  00 01 0000000000000040  01 04 0c000000 c38971756970656d656e7473  02 00"
             "  03 03 00  04 00  05 03 01  06 01 000000000000f03f  07 04 09000000 "
             "65717569706d656e74"},
            {"record with an absent field", Value::fromRecord(Position{48.5, std::nullopt}),
             "32 02 00 02 0000000000404840 01 00"},
            {"list of records", Value(ValueList{Value::fromRecord(Position{1.0, 2.0})}),
             "0a 01000000 32 02 00 02 000000000000f03f 01 02 0000000000000040"},
            {"one-field record", Value::fromRecord(EquipmentGeneralTab{2}),
             "7d 01 00 01 0000000000000040"},
            {"file", Value::fromRecord(FileRef{QStringLiteral("/a/é")}), "5f 05000000 2f612fc3a9"},
            {"time of day", Value::fromRecord(TimeOfDay{7, 30}),
             "50 0000000000001c40 0000000000003e40"},
    };
    for (const HandCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = hex(c.bytes);
        expectSame(decode(bytes), c.value);
        // Compared as spaced hex text, so a failure prints both byte rows in a form that can be
        // read side by side.
        EXPECT_EQ(encode(c.value).toHex(' ').toStdString(), bytes.toHex(' ').toStdString());
    }
}

TEST_F(StoreFormatBytesTest, ReaderTakesWhatTheFormatAllowsButThisWriterDoesNotWrite)
{
    // These cases are decoded but not encoded, since the writer would give other bytes for the
    // same value. The double 3.8 reads as the integer 3, and 2^63, one above the highest qint64,
    // becomes kMax. Digits too large for 64 bits become a decimal, and 1000.7 ms becomes 1000 ms.
    // In the last case the count is 3 but the map has two entries: "a" keeps its first place with
    // the later value, false.
    const HandCase cases[] = {
            {"integer truncated toward zero", Value(3), "01 6666666666660e40"},
            {"negative integer truncated toward zero", Value(-3), "01 6666666666660ec0"},
            {"integer 2^63 clamped", Value(kMax), "01 000000000000e043"},
            {"integer 1e20 clamped", Value(kMax), "01 408cb5781daf1544"},
            {"integer -1e20 clamped", Value(kMin), "01 408cb5781daf15c4"},
            {"integer list element clamped", Value(ValueList{kMax, 1}, ListKind::Int),
             "06 02000000 000000000000e043 000000000000f03f"},
            {"any non-zero byte is true", Value(true), "03 02"},
            {"boolean key from a non-zero byte", Value(trueKeyToNull()), "0b 01000000 03 ff 00"},
            {"small big integer", Value(3), "11 01 33"},
            {"big integer wider than 64 bits", Value(1e20),
             "11 15 313030303030303030303030303030303030303030"},
            {"date and time without zone",
             Value(QDateTime::fromMSecsSinceEpoch(1000, Qt::LocalTime)), "10 0000000000408f40"},
            {"date and time floored to the millisecond",
             Value(QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC)), "12 9a99999999458f40 01"},
            {"map key stored twice keeps its place and the later value",
             Value(ValueMap{{"a", false}, {"b", 1}}),
             "0b 03000000 04 01000000 61 03 01  04 01000000 62 01 000000000000f03f"
             "  04 01000000 61 03 00"},
    };
    for (const HandCase &c : cases) {
        SCOPED_TRACE(c.name);
        expectSame(decode(hex(c.bytes)), c.value);
    }
}

// The 38 bytes are 4 of length, 7 of key (kind, one-byte length, 5 of UTF-8), 23 of value and 4 of
// CRC. The length therefore counts itself and the CRC. A frame key has its own form: text is kind
// 01 with a one-byte length here, but kind 04 with a four-byte length inside a value.
TEST_F(StoreFormatBytesTest, OneFrameByHand)
{
    // Length 38, text key "état", a map {true: 1, null: "x"}, CRC-32 of the 34 bytes before it.
    const QByteArray bytes = hex("26000000  01 05 c3a9746174"
                                 "  0b 02000000 03 01 01 000000000000f03f 00 04 01000000 78"
                                 "  b27ac1e0");
    // Inserted in the order of the hand-written bytes, true before null; the other order would
    // change the bytes and the CRC.
    ValueMap map;
    map.insert(MapKey::boolean(true), 1);
    map.insert(MapKey::null(), "x");
    const Value value(map);

    QByteArray written;
    EXPECT_EQ(appendFrame(written, QStringLiteral("état"), &value, codec), 38u);
    EXPECT_EQ(written.toHex(' ').toStdString(), bytes.toHex(' ').toStdString());

    // The parser gets the hand-written bytes, not the ones appendFrame made, so a shared mistake
    // in writer and parser still shows.
    FrameParser parser(bytes.constData(), bytes.size(), codec);
    Frame frame;
    ASSERT_TRUE(parser.next(frame));
    EXPECT_EQ(frame.key, MapKey(QStringLiteral("état")));
    EXPECT_FALSE(frame.deletion);
    expectSame(frame.value, value);
    EXPECT_EQ(frame.length, 38u);
    // At the end of the bytes next() gives false without reporting an early stop.
    EXPECT_FALSE(parser.next(frame));
    EXPECT_FALSE(parser.stoppedEarly());
}

TEST_F(StoreFormatBytesTest, EveryAdapterGivenNoBytesSaysNotEnoughBytesAvailable)
{
    // Ids without an adapter are skipped, so a newly registered adapter in this range is tested
    // with no change here.
    for (int id = 0; id < 224; ++id) {
        const TypeAdapter *adapter = codec.adapterFor(id);
        if (!adapter)
            continue;
        SCOPED_TRACE(id);
        const char none = 0;
        // Start and end are the same address, which makes an empty range over a real object
        // instead of a null pointer.
        BinaryReader in(&none, &none);
        try {
            adapter->read(in, codec);
            // Records the failure and lets the loop go on, so one run names the ids of all
            // adapters that fail this way.
            ADD_FAILURE() << "read from no bytes";
        } catch (const StoreDecodeError &e) {
            EXPECT_STREQ(e.what(), "Not enough bytes available.");
        }
    }
}
