/*
 * Pins the stored form of values and records byte by byte: what is written, what else is accepted
 * on reading, and what is refused with an exception. Values go through a codec holding the test
 * adapters and come back through a decode that also expects no byte to be left over. Expected
 * bytes are spelled as spaced hex, a type byte first. Text, list and map counts take four
 * little-endian bytes, while a record's field count and a big integer's length take one. Adapter
 * identity is checked apart, without a codec.
 */
#include "store_fixtures.h"

#include "models/equipment/equipment.h"
#include "models/process/status.h"
#include "models/process/workflow.h"

#include <limits>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

class CodecTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so an adapter that one test adds to the codec
    // is not there in the next.
    void SetUp() override { registerTestAdapters(codec); }

    QByteArray encode(const Value &v) const { return encodeValue(codec, v); }
    Value decode(const QByteArray &bytes) const { return decodeValue(codec, bytes); }

    TypeCodec codec;
};

struct EncodingCase
{
    const char *name;
    Value value;
    // Spaced hex, read by hex(), which drops the spaces: they only set the parts of a value apart
    // for the reader.
    const char *bytes;
};

} // namespace

// Compares the written bytes first, then reads those same bytes back, so a writer and a reader
// that were wrong in the same way would still fail on the bytes.
TEST_F(CodecTest, EachKindHasItsExactBytesAndReadsBack)
{
    // 2^53 + 1 = 9007199254740993 is the first positive integer a double cannot hold; it would
    // round to ...992. Its case therefore expects type byte 11 and 16 ASCII digits (length 0x10),
    // and the negative one 17 characters (0x11), as the sign counts. Size alone does not decide:
    // 2^60 and the lowest qint64 are powers of two, exact as doubles, and keep the short form 01.
    const qint64 big = (qint64(1) << 53) + 1;
    const EncodingCase cases[] = {
            {"null", Value(), "00"},
            {"integer", Value(3), "01 0000000000000840"},
            {"integer 2^60 fits a double", Value(qint64(1) << 60), "01 000000000000b043"},
            {"double", Value(2.5), "02 0000000000000440"},
            {"bool", Value(true), "03 01"},
            {"text", Value(QStringLiteral("é")), "04 02000000 c3a9"},
            {"bytes", Value(QByteArray("\x01\x02", 2)), "05 02000000 0102"},
            {"integer list", Value(ValueList{1, 2}, ListKind::Int),
             "06 02000000 000000000000f03f 0000000000000040"},
            {"double list", Value(ValueList{0.5}, ListKind::Double),
             "07 01000000 000000000000e03f"},
            {"bool list", Value(ValueList{true, false}, ListKind::Bool), "08 02000000 0100"},
            {"text list", Value(ValueList{"a"}, ListKind::Text), "09 01000000 01000000 61"},
            {"integer list with a null is a plain list",
             Value(ValueList{1, Value()}, ListKind::Int), "0a 02000000 01000000000000f03f 00"},
            {"mixed list", Value(ValueList{true, "a"}), "0a 02000000 0301 04 01000000 61"},
            {"map keeps order and key kinds", Value(ValueMap{{1, "a"}, {"k", Value()}}),
             "0b 02000000 01000000000000f03f 04 01000000 61 04 01000000 6b 00"},
            {"utc date-time", Value(QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC)),
             "12 0000000000408f40 01"},
            {"local date-time", Value(QDateTime::fromMSecsSinceEpoch(1000, Qt::LocalTime)),
             "12 0000000000408f40 00"},
            {"integer beyond 2^53 in decimal", Value(big),
             "11 10 39303037313939323534373430393933"},
            {"lowest integer is a power of two", Value(std::numeric_limits<qint64>::min()),
             "01 000000000000e0c3"},
            {"highest integer", Value(std::numeric_limits<qint64>::max()),
             "11 13 39323233333732303336383534373735383037"},
            {"negative beyond 2^53", Value(-big), "11 11 2d39303037313939323534373430393933"},
            {"record", Value::fromRecord(TabChoice{2}), "7d 01 00 01 0000000000000040"},
            {"file reference", Value::fromRecord(FileRef{QStringLiteral("/a/é")}),
             "5f 05000000 2f612fc3a9"},
            {"time of day", Value::fromRecord(TimeOfDay{7, 30}),
             "50 0000000000001c40 0000000000003e40"},
    };
    for (const EncodingCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = encode(c.value);
        // Both sides are turned into spaced hex text so that a failure prints readable bytes.
        EXPECT_EQ(bytes.toHex(' ').toStdString(), hex(c.bytes).toHex(' ').toStdString());
        const Value back = decode(bytes);
        EXPECT_EQ(back.type(), c.value.type());
        EXPECT_EQ(back, c.value);
        if (c.value.isInt()) {
            EXPECT_EQ(back.toInt(), c.value.toInt());
        }
        // QDateTime's own equality compares instants, and the UTC and local cases are both 1000 ms
        // after the epoch. The time spec, carried by the last byte (01 for UTC, 00 for local),
        // therefore gets its own check.
        if (c.value.isDateTime()) {
            EXPECT_EQ(back.toDateTime().timeSpec(), c.value.toDateTime().timeSpec());
        }
        // A plain list (0a) is left out because its form does not carry the declared kind: the
        // list {1, null} is declared Int but written as 0a, with a type byte on each element.
        if (c.value.isList() && bytes[0] != 0x0a) {
            EXPECT_EQ(back.listKind(), c.value.listKind());
        }
    }
}

TEST_F(CodecTest, ListsThatBreakTheirDeclaredKindAreWrittenWhole)
{
    // A text in an integer list, or an integer a double cannot hold, must not be lost.
    const Value mixed(ValueList{1, "x"}, ListKind::Int);
    // The integer list form holds bare doubles with no type byte per element, so "x" has no place
    // in it.
    EXPECT_EQ(decode(encode(mixed)), mixed);
    // 2^62 + 1 needs 63 significant bits and a double has 53, so as a double it would come back as
    // 2^62. The check goes through toInt() to see that last bit.
    const Value wide(ValueList{(qint64(1) << 62) + 1}, ListKind::Int);
    EXPECT_EQ(decode(encode(wide)).toList().at(0).toInt(), (qint64(1) << 62) + 1);
}

// These bytes are accepted on reading though the writer's cases above do not produce them, so
// there is no encode step here. A change that made the reader stricter would lose such stored
// values.
TEST_F(CodecTest, ReadsWhatOtherWritersMayHaveStored)
{
    // Gives hex text rather than raw bytes, as the result goes through hex() like the other pieces
    // of a case.
    auto f64 = [](double d) {
        QByteArray b;
        BinaryWriter(b).f64(d);
        return b.toHex();
    };
    struct
    {
        const char *name;
        QByteArray bytes;
        // Type and value both count: twenty nines exceed 64 bits and must become the double 1e20,
        // while 3.8 under the integer type byte must become the integer 3. In the repeated key
        // case "a" comes first with true, then with false; one entry is left, with the later
        // value.
        Value expected;
    } cases[] = {
            {"integer truncated", hex("01") + hex(f64(3.8)), Value(3)},
            {"negative integer truncated", hex("01") + hex(f64(-3.8)), Value(-3)},
            {"any non-zero byte is true", hex("03 02"), Value(true)},
            {"date-time without zone is local", hex("10") + hex(f64(1000.0)),
             Value(QDateTime::fromMSecsSinceEpoch(1000, Qt::LocalTime))},
            {"date-time floors its milliseconds", hex("12") + hex(f64(1000.7)) + hex("01"),
             Value(QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC))},
            {"big integer wider than 64 bits", hex("11 14") + QByteArray("99999999999999999999"),
             Value(1e20)},
            {"map key stored twice", hex("0b 02000000 0401000000 61 0301 0401000000 61 0300"),
             Value(ValueMap{{"a", false}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Value v = decode(c.bytes);
        EXPECT_EQ(v.type(), c.expected.type());
        EXPECT_EQ(v, c.expected);
    }
}

// Covers three sorts of refusal: bytes that run out, where the message is fixed; type bytes or map
// keys that cannot be read; and contents that are complete but invalid, such as eda080, the UTF-8
// form of the surrogate U+D800, or an infinity stored as an integer.
TEST_F(CodecTest, UndecodableBytesThrow)
{
    // Every read that runs out of bytes says so in the same words.
    const char *const tooShort = "Not enough bytes available.";
    struct
    {
        const char *name;
        const char *bytes;
        const char *message = nullptr; // any when none
    } cases[] = {
            {"nothing", "", tooShort},
            {"integer cut short", "01 00000000", tooShort},
            {"boolean without its byte", "03", tooShort},
            {"text cut short", "04 02000000 c3", tooShort},
            {"text count cut short", "04 0200", tooShort},
            {"bytes cut short", "05 03000000 0102", tooShort},
            {"count beyond the bytes", "06 ffffffff 00", tooShort},
            {"list shorter than its count", "0a 02000000 00", tooShort},
            {"map value missing", "0b 01000000 00", tooShort},
            {"big integer cut short", "11 03 3132", tooShort},
            {"date and time without its zone byte", "12 0000000000408f40", tooShort},
            {"record without its field count", "7d", tooShort},
            {"record cut short", "7d 01 00 01 00", tooShort},
            {"record with fewer fields than its count", "7d 03 00 00 01 00", tooShort},
            {"field index missing", "7d 02 00 00", tooShort},
            {"file path cut short", "5f 05000000 2f", tooShort},
            {"time of day without its minute", "50 0000000000001c40", tooShort},
            {"malformed UTF-8", "04 01000000 ff"},
            {"encoded surrogate", "04 03000000 eda080"},
            {"unused type byte", "0d"},
            {"references to another box", "0c 00000000"},
            {"record without adapter", "21 00"},
            {"map key of a kind no key has", "0b 01000000 09 00000000 00"},
            {"big integer with a letter", "11 02 2d61"},
            {"empty big integer", "11 00"},
            {"integer that is infinite", "01 000000000000f07f"},
            {"integer that is not a number", "01 000000000000f87f"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Kept in a named variable because the reader is given bare pointers into it.
        const QByteArray bytes = hex(c.bytes);
        BinaryReader in(bytes.constData(), bytes.constData() + bytes.size());
        // A try block instead of EXPECT_THROW, since the text of the exception is compared too.
        // Only StoreDecodeError is caught: another exception type ends the test as a failure.
        try {
            codec.readValue(in);
            ADD_FAILURE() << "decoded";
        } catch (const StoreDecodeError &e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

TEST_F(CodecTest, TextsReadAgainComeBackAsStoredAndMalformedOnesStillFail)
{
    // Short texts read before are shared: bytes that differ from one of them, even by one byte
    // of the same length, are still read and checked.
    for (int round = 0; round < 2; ++round) {
        // The second round repeats the reads once the texts have been met. The order matters: c328
        // follows the valid c3a9 and differs only in its second byte, which is no continuation
        // byte, so a match on length or first byte alone would wrongly return "é".
        SCOPED_TRACE(round);
        EXPECT_EQ(decode(hex("04 02000000 c3a9")), Value(QStringLiteral("é")));
        EXPECT_THROW(decode(hex("04 02000000 c328")), StoreDecodeError);
        EXPECT_EQ(decode(hex("04 02000000 c3a8")), Value(QStringLiteral("è")));
        const Value empty = decode(hex("04 00000000"));
        EXPECT_TRUE(empty.isText() && empty.toText().isEmpty());
    }
}

TEST_F(CodecTest, ValuesNoRuleCoversWriteNothing)
{
    // Local to this test, so that registerTestAdapters cannot have an adapter for it. The other
    // refused value, a default QDateTime, is invalid and has no instant to write.
    struct Unregistered
    {
        bool operator==(const Unregistered &) const = default;
    };
    EXPECT_THROW(encode(Value::fromRecord(Unregistered{})), StoreEncodeError);
    EXPECT_THROW(encode(Value(QDateTime())), StoreEncodeError);
}

TEST_F(CodecTest, RegistrationRefusesBadAndRepeatedTypeNumbers)
{
    // Still an adapter for TabChoice, but with a number chosen at registration, so the number and
    // the record type can clash separately.
    struct Numbered : TabChoiceAdapter
    {
        explicit Numbered(int id) : m_id(id) { }
        int typeId() const override { return m_id; }
        int m_id;
    };
    // A record's type byte is its number plus 32: TabChoice is 93 and its bytes begin with 7d,
    // which is 125. So 223 gives 255, the last value a byte holds, and 224 would need 256. The
    // number 93 is refused because SetUp already registered it.
    EXPECT_THROW(codec.registerAdapter<Numbered>(224), std::logic_error);
    EXPECT_THROW(codec.registerAdapter<Numbered>(-1), std::logic_error);
    EXPECT_THROW(codec.registerAdapter<Numbered>(93), std::logic_error);
    codec.registerAdapter<Numbered>(223);
    EXPECT_TRUE(codec.isRegistered(223));
    // The first adapter registered for a type keeps writing it.
    EXPECT_EQ(codec.adapterFor(typeid(TabChoice))->typeId(), 93);
}

// Equality goes by the adapter's class, not by the instance or its number, and equal adapters must
// hash alike to work as hash keys.
TEST(AdapterIdentityTest, AdaptersOfOneClassAreEqualAndHashAlikeOthersAreNot)
{
    const EquipmentAdapter equipment;
    const EquipmentAdapter secondEquipment;
    const GeneralAdapter general;
    const WorkflowAdapter workflow;
    const WorkflowAdapter secondWorkflow;
    const StatusAdapter status;
    const FileAdapter file;
    const struct
    {
        // References to the locals above, compared through the base class; the adapters must
        // outlive the table.
        const TypeAdapter &a;
        const TypeAdapter &b;
        bool equal;
    } cases[] = {
            {equipment, equipment, true},     {equipment, secondEquipment, true},
            {equipment, general, false},      {workflow, status, false},
            {workflow, secondWorkflow, true}, {file, equipment, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.typeId() << " and " << c.b.typeId());
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        // Hashes are compared for equal pairs only, as unequal adapters are allowed to collide.
        if (c.equal) {
            EXPECT_EQ(qHash(c.a, 5), qHash(c.b, 5));
        }
    }
    // The cast picks the hash for the base type, which must equal the hash of the bare type number
    // under the same seed.
    EXPECT_EQ(qHash(static_cast<const TypeAdapter &>(equipment), 5),
              qHash(EquipmentAdapter::kTypeId, 5));
    // A sub-class with the number of another still is another adapter.
    struct Renumbered : TabChoiceAdapter
    {
        // Takes the number of EquipmentAdapter, so an equality that looked at numbers alone would
        // call the two equal.
        int typeId() const override { return EquipmentAdapter::kTypeId; }
    };
    EXPECT_FALSE(Renumbered() == equipment);
}

TEST_F(CodecTest, RecordReaderIgnoresUnknownIndexesAndDefaultsAbsentOnes)
{
    // Fields 0 (id 5), 9 (unknown), 1 twice: the later one wins.
    const QByteArray bytes
            = hex("2a 04 00 0100000000000014 40 09 0301 01 0401000000 61 01 0401000000 62");
    // The count of 4 is of stored entries, repeats included. The decode also expects the bytes to
    // be used up, so the value under the unknown index 9 has to be read past for the fields behind
    // it to be found.
    const Value v = decode(bytes);
    const Sample *s = v.record<Sample>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id, 5);
    EXPECT_EQ(s->name, QStringLiteral("b"));
    // Neither score nor note is in the bytes, so they show the defaults: zero and no value.
    EXPECT_EQ(s->score, 0.0);
    EXPECT_FALSE(s->note.has_value());

    const Sample full = sample(7);
    EXPECT_EQ(*decode(encode(Value::fromRecord(full))).record<Sample>(), full);
}

TEST_F(CodecTest, DeepNestingIsRefusedNotOverflowed)
{
    // Each level is a list of one element, five bytes long, around a null: depth 100 makes 501
    // bytes, depth 100000 makes 500001.
    auto nested = [](int depth) {
        QByteArray b;
        for (int i = 0; i < depth; ++i)
            b += hex("0a 01000000");
        return b + hex("00");
    };
    EXPECT_TRUE(decode(nested(100)).isList());
    const QByteArray deep = nested(100000);
    BinaryReader in(deep.constData(), deep.constData() + deep.size());
    // The reader has to stop with its own exception at a limit of its own; recursing 100000 levels
    // could exhaust the stack, which no test could catch.
    EXPECT_THROW(codec.readValue(in), StoreDecodeError);
}

// A typed field and the same content wrapped in a Value must give identical bytes, so that either
// way of writing a field can replace the other without changing what is stored.
TEST_F(CodecTest, TypedFieldsWriteTheBytesTheirValuesWould)
{
    const qint64 big = (qint64(1) << 62) + 1;
    // The auto parameter keeps the static type of the argument, which selects the field() overload
    // under test. Both records declare one field and use index 0, so a difference can only come
    // from the field's value.
    auto both = [this](auto typed, const Value &value) {
        QByteArray direct, viaValue;
        {
            BinaryWriter w(direct);
            RecordWriter(w, codec, 1).field(0, typed);
        }
        {
            BinaryWriter w(viaValue);
            RecordWriter(w, codec, 1).field(0, value);
        }
        EXPECT_EQ(direct.toHex(' ').toStdString(), viaValue.toHex(' ').toStdString());
    };
    both(true, Value(true));
    both(qint64(3), Value(3));
    both(big, Value(big));
    both(2.5, Value(2.5));
    both(QStringLiteral("é"), Value(QStringLiteral("é")));
    both(QList<qint64>{1, 2}, Value(ValueList{1, 2}, ListKind::Int));
    // One element no double can hold: the typed list must leave the compact integer form just as
    // the Value does.
    both(QList<qint64>{1, big}, Value(ValueList{1, big}, ListKind::Int));
}
