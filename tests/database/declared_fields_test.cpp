/*
 * Checks that adapters driven by a table of member pointers read and write records just as
 * adapters that name each field by hand. The tests build records from editable lists of (index,
 * value) pairs, decode them through three codecs and compare the entity or the error text, taking
 * the hand-written codec as the reference. Encoding is compared from entity to bytes. The entity,
 * its field table and the hand-written adapter must agree on indices, optional fields and
 * defaults.
 */
#include "database/declared_fields.h"
#include "store_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

constexpr int kPart = 120;
constexpr int kAssembly = 121;

// A nested entity that counts its copies.
struct Part
{
    qint64 id = 0;
    std::optional<QString> label;

    Part() = default;
    Part(qint64 i, std::optional<QString> l) : id(i), label(std::move(l)) { }
    Part(const Part &o) : id(o.id), label(o.label) { ++copies; }
    // Declaring the copy operations suppresses the implicit moves, so without these defaults a
    // move would fall back to a copy and be counted.
    Part(Part &&) noexcept = default;
    Part &operator=(const Part &o)
    {
        id = o.id;
        label = o.label;
        ++copies;
        return *this;
    }
    Part &operator=(Part &&) noexcept = default;
    ~Part() = default;
    friend bool operator==(const Part &a, const Part &b)
    {
        return a.id == b.id && a.label == b.label;
    }
    static inline int copies = 0;
};

// One field of each way a field is read.
struct Assembly
{
    qint64 id = 0;
    QString name;
    std::optional<QString> label;
    Part main;
    std::optional<Part> spare;
    QList<Part> parts;
    QList<std::optional<Part>> bays;
    QStringList tags;
    QList<qint64> counts;
    std::optional<QDateTime> when;
    Value extra;
    // This initializer is what a record without field 11 yields; the hand-written reader repeats
    // it as value_or(1.5), so change both together.
    double ratio = 1.5;
    bool ready = false;
    std::optional<ValueMap> attrs;
    Value amount; // a number
    friend bool operator==(const Assembly &, const Assembly &) = default;
};

} // namespace

namespace tarvik {
// Has to stand in a namespace that encloses the template, hence the break in the unnamed one, and
// ahead of the adapter below whose base class would instantiate it.
template<>
struct stored::Declared<Part>
{
    static constexpr Fields fields{field(0, &Part::id), field(1, &Part::label)};
};
template<>
struct stored::Declared<Assembly>
{
    using A = Assembly;
    // The wrapper chooses what none or absence means: field() refuses both for a plain member and
    // gives nullopt for a std::optional; orDefault() accepts both, so ratio stays 1.5; byKind()
    // leaves an absent flag to the bool check, which refuses it. orDefault<stored::Number> limits
    // a Value member to numbers, so 3 and 2.5 pass and the text "3" is refused.
    static constexpr Fields fields{
            field(0, &A::id),      field(1, &A::name),   field(2, &A::label),
            field(3, &A::main),    field(4, &A::spare),  field(5, &A::parts),
            field(6, &A::bays),    field(7, &A::tags),   field(8, &A::counts),
            field(9, &A::when),    any(10, &A::extra),   orDefault(11, &A::ratio),
            byKind(12, &A::ready), field(13, &A::attrs), orDefault<stored::Number>(14, &A::amount),
    };
};
} // namespace tarvik

namespace {

class PartAdapter final : public DeclaredAdapter<Part>
{
public:
    int typeId() const override { return kPart; }
};

class AssemblyAdapter final : public DeclaredAdapter<Assembly>
{
public:
    int typeId() const override { return kAssembly; }
};

// The same entities with hand-written adapters through RecordReader: the peer the declared ones
// must match byte for byte and error for error.
class OldPartAdapter final : public EntityAdapter<Part>
{
public:
    int typeId() const override { return kPart; }

protected:
    void writeFields(BinaryWriter &out, const Part &e, const TypeCodec &codec) const override
    {
        RecordWriter w(out, codec, 2);
        w.field(0, e.id);
        w.field(1, e.label);
    }
    Part readFields(const RecordReader &f) const override
    {
        return Part(stored::required<qint64>(f, 0), stored::optional<QString>(f, 1));
    }
};

class OldAssemblyAdapter final : public EntityAdapter<Assembly>
{
public:
    int typeId() const override { return kAssembly; }

protected:
    void writeFields(BinaryWriter &out, const Assembly &e, const TypeCodec &codec) const override
    {
        RecordWriter w(out, codec, 15);
        w.field(0, e.id);
        w.field(1, e.name);
        w.field(2, e.label);
        w.field(3, e.main);
        w.field(4, e.spare);
        w.field(5, e.parts);
        w.field(6, e.bays);
        w.field(7, e.tags);
        w.field(8, e.counts);
        w.field(9, e.when);
        w.field(10, e.extra);
        w.field(11, e.ratio);
        w.field(12, e.ready);
        w.field(13, e.attrs);
        w.field(14, e.amount);
    }
    Assembly readFields(const RecordReader &f) const override
    {
        using namespace stored;
        Assembly a;
        // Reading in index order decides which error a record with several bad fields reports: the
        // first failing call throws. The declared adapter has to report the same one.
        a.id = required<qint64>(f, 0);
        a.name = required<QString>(f, 1);
        a.label = optional<QString>(f, 2);
        a.main = required<Part>(f, 3);
        a.spare = optional<Part>(f, 4);
        a.parts = required<QList<Part>>(f, 5);
        a.bays = required<QList<std::optional<Part>>>(f, 6);
        a.tags = required<QStringList>(f, 7);
        a.counts = required<QList<qint64>>(f, 8);
        a.when = optional<QDateTime>(f, 9);
        a.extra = any(f, 10);
        a.ratio = optional<double>(f, 11).value_or(1.5);
        // Goes straight to the bool reader with no required() or optional() step, and a missing or
        // none flag is refused there; byKind() mirrors this.
        a.ready = stored::read<bool>(f.value(12), 12);
        a.attrs = optional<ValueMap>(f, 13);
        a.amount = optional<Number>(f, 14).value_or(Value());
        return a;
    }
};

using Pairs = QList<std::pair<int, Value>>;
using RawPairs = QList<std::pair<int, QByteArray>>;

// A record built by hand from (index, value) pairs, then (index, encoded value) pairs.
QByteArray record(const TypeCodec &codec, int typeId, const Pairs &fields, const RawPairs &raw = {})
{
    QByteArray bytes;
    BinaryWriter out(bytes);
    // Nothing sorts or deduplicates the pairs, so a test can produce another order, repeated
    // indices and unknown ones. The count covers both lists and must fit one byte: valid() plus
    // one appended pair gives 16.
    out.u8(quint8(32 + typeId));
    out.u8(quint8(fields.size() + raw.size()));
    for (const auto &[index, value] : fields) {
        out.u8(quint8(index));
        codec.writeValue(out, value);
    }
    for (const auto &[index, value] : raw) {
        out.u8(quint8(index));
        out.raw(value.constData(), value.size());
    }
    return bytes;
}

Value part(qint64 id, const Value &label = Value())
{
    std::optional<QString> l;
    if (label.isText())
        l = label.toText();
    return Value::fromRecord(Part(id, l));
}

const QDateTime kWhen = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

// One acceptable value for each index, which the cases then edit. The ratio 2.5 differs from the
// default 1.5, so a dropped field would show.
Pairs valid()
{
    return {
            {0, 7},
            {1, "pump"},
            {2, "north"},
            {3, part(1, "a")},
            {4, part(2)},
            {5, Value(ValueList{part(3), part(4, "d")})},
            {6, Value(ValueList{part(5), Value()})},
            {7, Value(ValueList{"x", "y"}, ListKind::Text)},
            {8, Value(ValueList{1, 2}, ListKind::Int)},
            {9, kWhen},
            {10, Value(ValueMap{{"k", 1}})},
            {11, 2.5},
            {12, true},
            {13, Value(ValueMap{{"m", "n"}})},
            {14, 3},
    };
}

// Replaces in place, so the pair keeps its position, and changes nothing if the index isn't
// present.
Pairs with(Pairs fields, int index, const Value &v)
{
    for (auto &f : fields) {
        if (f.first == index)
            f.second = v;
    }
    return fields;
}

Pairs without(Pairs fields, int index)
{
    fields.removeIf([index](const auto &f) { return f.first == index; });
    return fields;
}

// Doesn't look for an earlier pair of that index, so plus(valid(), 1, "x") yields a record with
// field 1 twice.
Pairs plus(Pairs fields, int index, const Value &v)
{
    fields.append({index, v});
    return fields;
}

// The decoded assembly, or the message of the error it failed with.
struct Outcome
{
    std::optional<Assembly> assembly;
    std::string error;
};

Outcome outcome(const TypeCodec &codec, const QByteArray &bytes)
{
    try {
        const Value v = decodeValue(codec, bytes);
        const Assembly *a = v.record<Assembly>();
        if (!a)
            return {std::nullopt, "not an assembly"};
        return {*a, {}};
    } catch (const StoreDecodeError &e) {
        return {std::nullopt, e.what()};
    }
}

class DeclaredFieldsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each codec knows TabChoice so that a record holding one in place of a Part can be
        // written and decoded, and is then refused for its type.
        for (TypeCodec *c : {&declared, &old, &mixed})
            c->registerAdapter<TabChoiceAdapter>();
        declared.registerAdapter<PartAdapter>();
        declared.registerAdapter<AssemblyAdapter>();
        old.registerAdapter<OldPartAdapter>();
        old.registerAdapter<OldAssemblyAdapter>();
        mixed.registerAdapter<OldPartAdapter>();
        mixed.registerAdapter<AssemblyAdapter>();
    }

    TypeCodec declared;
    TypeCodec old; // the peer
    TypeCodec mixed; // a declared entity nesting one of a hand-written adapter
};

} // namespace

TEST_F(DeclaredFieldsTest, ReadsAsTheHandWrittenAdapterDoes)
{
    const Value tab = Value::fromRecord(TabChoice{1});
    const QByteArray badUtf8 = hex("04 01000000 c3");
    // Starts with 0x98, which is 32 + 120, the type byte of a Part.
    const QByteArray badPart = hex("98 02 00 01 0000000000000040 01 01 0000000000000840");
    struct Case
    {
        const char *name;
        Pairs fields;
        bool valid;
        RawPairs raw = {};
    };
    // Where an index repeats, the last pair decides: field 1 given 5 and then "later" is accepted,
    // so a refusal can't be thrown as soon as it is met. With field 0 absent and field 7 of a
    // wrong kind, the error must concern field 0, though its absence is known only at the end of
    // the record. (1 << 62) + 1 has no exact double, so a detour through floating point would
    // show.
    const Case cases[] = {
            {"all fields", valid(), true},
            {"fields in another order",
             [] {
                 Pairs p = valid();
                 std::reverse(p.begin(), p.end());
                 return p;
             }(),
             true},
            {"optionals none", with(with(with(valid(), 2, Value()), 4, Value()), 9, Value()), true},
            {"optionals absent", without(without(without(valid(), 2), 4), 13), true},
            {"required absent", without(valid(), 0), false},
            {"required none", with(valid(), 3, Value()), false},
            {"integer given a decimal", with(valid(), 0, 7.0), false},
            {"big integer", with(valid(), 0, (qint64(1) << 62) + 1), true},
            {"text given an integer", with(valid(), 1, 1), false},
            {"entity of another type", with(valid(), 3, tab), false},
            {"nested entity with a refused field", without(valid(), 3), false, {{3, badPart}}},
            {"list element of another kind", with(valid(), 5, Value(ValueList{part(1), 2})), false},
            {"list element none", with(valid(), 5, Value(ValueList{part(1), Value()})), false},
            {"list element of another entity", with(valid(), 6, Value(ValueList{Value(), tab})),
             false},
            {"list given a map", with(valid(), 5, Value(ValueMap{})), false},
            {"texts as a generic list", with(valid(), 7, Value(ValueList{"x"})), true},
            {"texts given integers", with(valid(), 7, Value(ValueList{1}, ListKind::Int)), false},
            {"integers as a generic list", with(valid(), 8, Value(ValueList{1, "2"})), false},
            {"integers beyond a double", with(valid(), 8, Value(ValueList{(qint64(1) << 62) + 1})),
             true},
            {"date-time local", with(valid(), 9, kWhen.toLocalTime()), true},
            {"date-time given its text", with(valid(), 9, "2023-11-14"), false},
            {"any value none", with(valid(), 10, Value()), true},
            {"default absent", without(valid(), 11), true},
            {"default none", with(valid(), 11, Value()), true},
            {"default given an integer", with(valid(), 11, 2), false},
            {"flag absent is refused by its kind", without(valid(), 12), false},
            {"flag none", with(valid(), 12, Value()), false},
            {"number decimal", with(valid(), 14, 2.5), true},
            {"number text", with(valid(), 14, "3"), false},
            {"number absent", without(valid(), 14), true},
            {"later pair wins", plus(with(valid(), 1, 5), 1, "later"), true},
            {"later pair refused", plus(valid(), 1, 5), false},
            {"later none of a required", plus(valid(), 0, Value()), false},
            {"later none of a default", plus(valid(), 11, Value()), true},
            {"later list after a refused one",
             plus(with(valid(), 5, Value(ValueList{1})), 5, Value(ValueList{part(9)})), true},
            {"unknown index dropped", plus(valid(), 200, Value(ValueList{part(1), "x"})), true},
            {"first error in field order", with(with(valid(), 8, "x"), 1, 1), false},
            {"absent required before a refused field", with(without(valid(), 0), 7, 1), false},
            {"undecodable after a refused field", with(valid(), 1, 1), false, {{201, badUtf8}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome expected = outcome(old, record(old, kAssembly, c.fields, c.raw));
        // Pins the reference first: without this, two codecs that refuse a good record with the
        // same text would still compare equal.
        ASSERT_EQ(expected.assembly.has_value(), c.valid) << expected.error;
        for (const TypeCodec *codec : {&declared, &mixed}) {
            // The record is written anew with the codec under test, so nested parts also pass
            // through its own Part adapter on the way out.
            const Outcome got = outcome(*codec, record(*codec, kAssembly, c.fields, c.raw));
            EXPECT_EQ(got.error, expected.error);
            EXPECT_EQ(got.assembly, expected.assembly);
        }
    }
}

TEST_F(DeclaredFieldsTest, BytesThatDoNotDecodeFailTheSameWay)
{
    const QByteArray whole = record(old, kAssembly, valid());
    // Malformed UTF-8 in the text of field 1, and every truncation of the record.
    QByteArray bad = record(old, kAssembly, with(valid(), 1, "pé"));
    // é is C3 A9 in UTF-8, so the text becomes 70 FF A9. FF can't occur in UTF-8, and the size is
    // unchanged, so only the text itself is damaged.
    bad[bad.indexOf("p\xC3\xA9") + 1] = '\xFF';
    QList<QByteArray> inputs{bad};
    // Takes prefixes of 1, 8, 15 and so on bytes. The bound leaves out the whole record, which
    // would decode and break the assertion below.
    for (qsizetype n = 1; n < whole.size(); n += 7)
        inputs.append(whole.left(n));
    for (const QByteArray &bytes : inputs) {
        const Outcome expected = outcome(old, bytes);
        ASSERT_FALSE(expected.error.empty());
        EXPECT_EQ(outcome(declared, bytes).error, expected.error);
    }
}

TEST_F(DeclaredFieldsTest, AnErrorNamesTheFieldIndex)
{
    EXPECT_EQ(outcome(declared,
                      record(declared, kAssembly, with(valid(), 7, Value(ValueList{"a", 2}))))
                      .error,
              "stored field 7: expected text, found int");
    EXPECT_EQ(outcome(declared, record(declared, kAssembly, without(valid(), 3))).error,
              "stored field 3: expected a value, found Null");
}

TEST_F(DeclaredFieldsTest, WritesTheBytesOfTheHandWrittenAdapter)
{
    Assembly a = *outcome(old, record(old, kAssembly, valid())).assembly;
    Assembly empty;
    Assembly big = a;
    // Edge values: an integer no double holds exactly, the lowest qint64, an unset bay and a local
    // time, which equals its decoded form because QDateTime compares moments.
    big.counts = {1, (qint64(1) << 62) + 1};
    big.id = std::numeric_limits<qint64>::min();
    big.bays = {std::nullopt, Part(1, QStringLiteral("é"))};
    big.when = kWhen.toLocalTime();
    for (const Assembly &e : {a, empty, big}) {
        const Value v = Value::fromRecord(e);
        EXPECT_EQ(encodeValue(declared, v).toHex(' ').toStdString(),
                  encodeValue(old, v).toHex(' ').toStdString());
        EXPECT_EQ(encodeValue(mixed, v), encodeValue(old, v));
        EXPECT_EQ(*decodeValue(declared, encodeValue(declared, v)).record<Assembly>(), e);
    }
    Assembly invalid = a;
    // The optional is set but holds an invalid date-time, which is not the same as none and has to
    // be refused when written.
    invalid.when = QDateTime();
    EXPECT_THROW(encodeValue(declared, Value::fromRecord(invalid)), StoreEncodeError);
    TypeCodec noPart;
    // The assembly's own adapter isn't enough: its nested parts are encoded through the codec's
    // adapter for Part, absent here.
    noPart.registerAdapter<AssemblyAdapter>();
    EXPECT_THROW(encodeValue(noPart, Value::fromRecord(a)), StoreEncodeError);
}

TEST_F(DeclaredFieldsTest, NestedEntitiesAreBuiltInPlace)
{
    const QByteArray bytes = record(old, kAssembly, valid());
    Part::copies = 0;
    const Value v = decodeValue(declared, bytes);
    EXPECT_EQ(Part::copies, 0);
    const Assembly *a = v.record<Assembly>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->main, Part(1, QStringLiteral("a")));
    EXPECT_EQ(a->spare, Part(2, std::nullopt));
    // These expected lists copy their parts out of initializer lists, so the counter is reset
    // again before the next decode.
    EXPECT_EQ(a->parts, (QList<Part>{Part(3, std::nullopt), Part(4, QStringLiteral("d"))}));
    EXPECT_EQ(a->bays, (QList<std::optional<Part>>{Part(5, std::nullopt), std::nullopt}));

    // So does a declared entity nesting one of a hand-written adapter.
    Part::copies = 0;
    const Value m = decodeValue(mixed, bytes);
    EXPECT_EQ(Part::copies, 0);
    EXPECT_EQ(*m.record<Assembly>(), *a);

    // The peer copies each nested entity out of its Value.
    decodeValue(old, bytes);
    // Acts as the control for the zeros above: it shows that the counter does notice copies. The
    // comparison before it works on references and adds none.
    EXPECT_GT(Part::copies, 0);
}
