/*
 * Checks how one stored field is turned into a typed C++ value and back. Reading names the wanted
 * kind as a template argument and throws StoreDecodeError when the value is of another kind;
 * writing picks the list kind from the element type. The first tests work on values in memory, the
 * last on a record written to bytes and read again, where a field can also be missing altogether.
 * Two rules run through the tests: numbers are not converted to fit, and none is accepted only
 * where the kind allows it.
 */
#include "database/test_entities.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

struct KindCase
{
    const char *name;
    std::function<void(const Value &)> read; // throws when the kind refuses the value
    Value value;
    bool accepted;
};

// Hides the kind K behind one function type, so that readers of different kinds fit in one table.
// The value read is dropped; only whether it throws matters, and the field number 3 is arbitrary.
template<class K>
std::function<void(const Value &)> reader()
{
    return [](const Value &v) {
        stored::read<K>(v, 3);
    };
}

const QDateTime kStoredWhen = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

} // namespace

TEST(StoredKinds, EachKindTakesOnlyItsOwnValues)
{
    // A whole decimal such as 2.0 is refused as an integer, and 2 as a decimal; stored::Number is
    // the kind that takes both. For lists the elements decide, not the declared list kind: {1, 2}
    // declared as Any still reads as integers, while one text or none among the elements refuses
    // the whole list.
    const KindCase cases[] = {
            {"integer", reader<qint64>(), Value(2), true},
            {"integer refuses a whole decimal", reader<qint64>(), Value(2.0), false},
            {"integer refuses a text", reader<qint64>(), Value("2"), false},
            {"decimal", reader<double>(), Value(2.5), true},
            {"decimal refuses an integer", reader<double>(), Value(2), false},
            {"number takes an integer", reader<stored::Number>(), Value(2), true},
            {"number takes a decimal", reader<stored::Number>(), Value(2.5), true},
            {"number refuses a text", reader<stored::Number>(), Value("2"), false},
            {"flag", reader<bool>(), Value(true), true},
            {"flag refuses an integer", reader<bool>(), Value(1), false},
            {"text", reader<QString>(), Value("a"), true},
            {"text refuses none", reader<QString>(), Value(), false},
            {"date-time", reader<QDateTime>(), Value(kStoredWhen), true},
            {"date-time refuses its text", reader<QDateTime>(), Value("2023-11-14"), false},
            {"map", reader<ValueMap>(), Value(ValueMap{{"a", 1}}), true},
            {"map refuses a list", reader<ValueMap>(), Value(ValueList{}), false},
            {"any value takes none", reader<Value>(), Value(), true},
            {"entity", reader<TabChoice>(), Value::fromRecord(TabChoice{2}), true},
            {"entity refuses another entity", reader<TabChoice>(), Value::fromRecord(Sample{}),
             false},
            {"list of integers", reader<QList<qint64>>(), Value(ValueList{1, 2}, ListKind::Int),
             true},
            {"list of integers from any list", reader<QList<qint64>>(),
             Value(ValueList{1, 2}, ListKind::Any), true},
            {"list refuses an element of another kind", reader<QList<qint64>>(),
             Value(ValueList{1, "2"}), false},
            {"list refuses none among its elements", reader<QList<QString>>(),
             Value(ValueList{"a", Value()}), false},
            {"optional takes none", reader<std::optional<qint64>>(), Value(), true},
            {"optional refuses another kind", reader<std::optional<qint64>>(), Value(2.0), false},
    };
    for (const KindCase &c : cases) {
        if (c.accepted)
            EXPECT_NO_THROW(c.read(c.value)) << c.name;
        else
            EXPECT_THROW(c.read(c.value), StoreDecodeError) << c.name;
    }
}

// The refusal comes from inside an optional list, yet the message gives the field number passed
// in, 7, and the kinds of the element: "x" is a String where an integer was wanted.
TEST(StoredKinds, RefusalNamesTheFieldAndTheRefusedElement)
{
    try {
        stored::read<std::optional<QList<qint64>>>(Value(ValueList{1, "x"}), 7);
        FAIL() << "a text among integers was read";
    } catch (const StoreDecodeError &e) {
        EXPECT_STREQ(e.what(), "stored field 7: expected integer, found String");
    }
}

TEST(StoredKinds, ReadValuesComeBackAsStored)
{
    // Number keeps the stored kind: 2 stays an integer and 2.0 a decimal, though they are equal as
    // numbers.
    EXPECT_EQ(stored::read<stored::Number>(Value(2), 0).type(), Value::Type::Int);
    EXPECT_EQ(stored::read<stored::Number>(Value(2.0), 0).type(), Value::Type::Double);
    const auto list = stored::read<QList<TabChoice>>(
            Value(ValueList{Value::fromRecord(TabChoice{1}), Value::fromRecord(TabChoice{4})}), 0);
    EXPECT_EQ(list, (QList<TabChoice>{{1}, {4}}));
    EXPECT_EQ(stored::read<std::optional<QString>>(Value(), 0), std::nullopt);
}

TEST(StoredKinds, ListsAreWrittenWithTheirElementKind)
{
    EXPECT_EQ(stored::put(QList<qint64>{1}).listKind(), ListKind::Int);
    EXPECT_EQ(stored::put(QList<double>{1.5}).listKind(), ListKind::Double);
    EXPECT_EQ(stored::put(QList<bool>{true}).listKind(), ListKind::Bool);
    EXPECT_EQ(stored::put(QStringList{"a"}).listKind(), ListKind::Text);
    EXPECT_EQ(stored::put(QList<TabChoice>{{1}}).listKind(), ListKind::Any);
    // An optional element may be none, which a list of plain integers has no room for, so the list
    // is written as Any even when its elements are all present.
    EXPECT_EQ(stored::put(QList<std::optional<qint64>>{1}).listKind(), ListKind::Any);
    EXPECT_TRUE(stored::put(std::optional<qint64>()).isNull());
}

TEST(StoredKinds, RequiredAndOptionalFieldsOfARecord)
{
    TypeCodec codec;
    QByteArray bytes;
    {
        BinaryWriter out(bytes);
        // The 2 is the field count and must match the number of field() calls below. Field 0 is
        // written as none and field 2 is not written, which gives the two ways a value can be
        // lacking.
        RecordWriter w(out, codec, 2);
        w.field(0, Value());
        w.field(1, qint64(5));
    }
    // The reader works on pointers into bytes, so the array must stay alive and unchanged while it
    // is read.
    BinaryReader in(bytes.constData(), bytes.constData() + bytes.size());
    const RecordReader fields(in, codec);

    EXPECT_EQ(stored::required<qint64>(fields, 1), 5);
    EXPECT_EQ(stored::optional<qint64>(fields, 1), 5);
    EXPECT_THROW(stored::required<qint64>(fields, 0), StoreDecodeError); // none
    EXPECT_THROW(stored::required<qint64>(fields, 2), StoreDecodeError); // absent
    // Optional treats a stored none and an absent field alike, just as required refuses both.
    EXPECT_EQ(stored::optional<qint64>(fields, 0), std::nullopt);
    EXPECT_EQ(stored::optional<qint64>(fields, 2), std::nullopt);
    // Optional forgives a lacking value, not a wrong one: field 1 holds the integer 5, so reading
    // it as text throws instead of giving nullopt.
    EXPECT_THROW(stored::optional<QString>(fields, 1), StoreDecodeError);
    EXPECT_TRUE(stored::any(fields, 2).isNull());
}
