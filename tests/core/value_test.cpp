/*
 * Fixes the behaviour of Value, which holds null, a bool, a number, text, bytes, a date, a list, a
 * map or a record, and of ValueMap, its insertion-ordered map with typed keys. Tables cover
 * equality and text form, and further tests cover what accessors return for the wrong kind. The
 * map tests run at small and large sizes, because lookup changes its method with size and has to
 * give the same answers after inserts, removals, copies and moves.
 */
#include "core/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tarvik;

namespace {

struct Equality
{
    const char *name;
    Value a;
    Value b;
    bool equal;
};

struct Point
{
    int x = 0;
    int y = 0;
    friend bool operator==(const Point &, const Point &) = default;
};

// Other{1} and Point{1, 0} agree on x, so the pair shows that records of different types are
// unequal whatever they contain.
struct Other
{
    int x = 0;
    friend bool operator==(const Other &, const Other &) = default;
};

} // namespace

// Ints and doubles compare by their mathematical value, also inside lists. No other kinds mix:
// false is not 0, and the text 1 is not the int 1.
TEST(Value, EqualityTable)
{
    // In C++ NaN differs from itself, but two Values holding NaN are equal, so such a Value equals
    // its own copy.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2^53 + 1 is 9007199254740993, the first positive integer a double cannot hold; double(big)
    // rounds to 9007199254740992. Comparing by converting the int to double would call the two
    // equal.
    const qint64 big = (qint64(1) << 53) + 1;
    // An offset of 7200 seconds turns 10:00 UTC into 12:00 at +02:00, which is the same instant
    // and so has to compare equal.
    const QDateTime utc(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
    const Equality cases[] = {
            {"int equals integral double", Value(2), Value(2.0), true},
            {"double equals int", Value(2.0), Value(qint64(2)), true},
            {"int differs from fractional double", Value(2), Value(2.5), false},
            {"2^53+1 is not the double 2^53", Value(big), Value(double(big)), false},
            {"int max is not 2^63", Value(std::numeric_limits<qint64>::max()), Value(9.3e18),
             false},
            {"int min equals -2^63", Value(std::numeric_limits<qint64>::min()),
             Value(-9223372036854775808.0), true},
            {"NaN equals NaN", Value(nan), Value(nan), true},
            {"NaN differs from a number", Value(nan), Value(1.0), false},
            {"zero and negative zero", Value(0.0), Value(-0.0), true},
            {"null equals null", Value(), Value(nullptr), true},
            {"null differs from false", Value(), Value(false), false},
            {"text 1 differs from int 1", Value("1"), Value(1), false},
            {"false differs from 0", Value(false), Value(0), false},
            {"text", Value("é"), Value(QStringLiteral("é")), true},
            {"bytes differ from text", Value(QByteArray("a")), Value("a"), false},
            {"lists compare numerically", Value(ValueList{1, 2.0}), Value(ValueList{1.0, 2}), true},
            {"list order matters", Value(ValueList{1, 2}), Value(ValueList{2, 1}), false},
            {"list kind does not matter", Value(ValueList{1}, ListKind::Int), Value(ValueList{1}),
             true},
            {"map order does not matter", Value(ValueMap{{"a", 1}, {"b", 2}}),
             Value(ValueMap{{"b", 2}, {"a", 1}}), true},
            {"map value differs", Value(ValueMap{{"a", 1}}), Value(ValueMap{{"a", 2}}), false},
            {"map extra key", Value(ValueMap{{"a", 1}}), Value(ValueMap{{"a", 1}, {"b", 1}}),
             false},
            {"int key differs from text key", Value(ValueMap{{1, "x"}}),
             Value(ValueMap{{"1", "x"}}), false},
            {"same instant in other zones", Value(utc), Value(utc.toOffsetFromUtc(7200)), true},
            {"records of equal content", Value::fromRecord(Point{1, 2}),
             Value::fromRecord(Point{1, 2}), true},
            {"records of other content", Value::fromRecord(Point{1, 2}),
             Value::fromRecord(Point{1, 3}), false},
            {"records of other types", Value::fromRecord(Point{1, 0}), Value::fromRecord(Other{1}),
             false},
    };
    for (const Equality &c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        // The swapped check matters for int against double, where each direction could take a
        // different path.
        EXPECT_EQ(c.b == c.a, c.equal) << c.name << " (swapped)";
    }
}

// A double keeps a decimal part, so 2.0 does not read like the int 2, and it gets as many digits
// as it needs to read back unchanged: 0.1 + 0.2 gives 0.30000000000000004. Plain digits still
// serve at 1e20 and 1e-6, while 1e21 and 1e-7 switch to an exponent. Negative zero keeps its sign
// here, although it equals 0.0.
TEST(Value, TextFormTable)
{
    const struct
    {
        Value value;
        const char *text;
    } cases[] = {
            {Value(), "null"},
            {Value(true), "true"},
            {Value(false), "false"},
            {Value(0), "0"},
            {Value(-42), "-42"},
            {Value(std::numeric_limits<qint64>::min()), "-9223372036854775808"},
            {Value(2.0), "2.0"},
            {Value(-2.0), "-2.0"},
            {Value(0.0), "0.0"},
            {Value(-0.0), "-0.0"},
            {Value(0.1), "0.1"},
            {Value(0.1 + 0.2), "0.30000000000000004"},
            {Value(1.5), "1.5"},
            {Value(123456.789), "123456.789"},
            {Value(1e20), "100000000000000000000.0"},
            {Value(1e21), "1e+21"},
            {Value(-1.5e22), "-1.5e+22"},
            {Value(1e-6), "0.000001"},
            {Value(1.25e-6), "0.00000125"},
            {Value(1e-7), "1e-7"},
            {Value(1.5e-7), "1.5e-7"},
            {Value(5e-324), "5e-324"},
            {Value(1.7976931348623157e308), "1.7976931348623157e+308"},
            {Value(std::nan("")), "NaN"},
            {Value(std::numeric_limits<double>::infinity()), "Infinity"},
            {Value(-std::numeric_limits<double>::infinity()), "-Infinity"},
            {Value("Équipe"), "Équipe"},
            {Value(ValueList{1, 2.5, "a"}), "[1, 2.5, a]"},
            {Value(ValueMap{{"a", 1}, {2, ValueList{}}}), "{a: 1, 2: []}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value.textForm(), QString::fromUtf8(c.text)) << c.text;
}

TEST(Value, AccessorsNeverConvertExceptIntToDouble)
{
    const Value i(7);
    EXPECT_EQ(i.toDouble(), 7.0);
    EXPECT_EQ(i.toBool(true), true);
    EXPECT_TRUE(i.toText().isEmpty());
    EXPECT_TRUE(i.toList().isEmpty());
    // The argument is returned when the kind does not match. 7.9 is not cut to 7 and the text 7 is
    // not parsed; -1 is a result neither conversion could produce.
    EXPECT_EQ(Value(7.9).toInt(-1), -1);
    EXPECT_EQ(Value("7").toInt(-1), -1);
    // A missing key and a subscript on something that is not a map both read as null, so nested
    // reads can be chained without checking each level.
    EXPECT_TRUE(Value(ValueMap{{"a", 1}})["b"].isNull());
    EXPECT_TRUE(Value(1)["a"].isNull());
}

TEST(Value, MutableAccessReplacesOtherKinds)
{
    Value v(ValueList{1, 2}, ListKind::Int);
    // Mutable map access on a list discards the list and starts an empty map, so a caller who
    // wants to keep the content has to check the kind first.
    v.map()["k"] = 3;
    EXPECT_TRUE(v.isMap());
    EXPECT_EQ(v["k"], Value(3));
    v.list().append("x");
    EXPECT_EQ(v, Value(ValueList{"x"}));
    // The Int kind set at the start is gone after the replacement. It needs its own check because
    // equality ignores the list kind.
    EXPECT_EQ(v.listKind(), ListKind::Any);
}

TEST(ValueMap, KeepsInsertionOrderAndFirstPosition)
{
    ValueMap m;
    m.insert("b", 1);
    m.insert("a", 2);
    m.insert(3, "three");
    // Inserting an existing key replaces its value in place, so b stays ahead of a and the size
    // stays at three.
    m.insert("b", 10);
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m.keys(), (QList<MapKey>{"b", "a", 3}));
    EXPECT_EQ(m.value("b"), Value(10));
    // The int 3 and the text 3 are separate keys, and only the int was inserted.
    EXPECT_FALSE(m.contains("3"));
    EXPECT_TRUE(m.contains(3));
}

// Large maps switch to a hash index; it must stay right through inserts, removals and copies.
TEST(ValueMap, LargeMapLookupsStayRightThroughChanges)
{
    ValueMap m;
    const int n = 2000;
    for (int i = 0; i < n; ++i)
        m.insert(QString::number(i), i);
    // The text key i holds i and the int key i holds -i, so a lookup that confused the two kinds
    // would return the wrong sign.
    for (int i = 0; i < n; ++i)
        m.insert(i, -i); // int keys beside the text keys
    ASSERT_EQ(m.size(), 2 * n);
    EXPECT_EQ(m.value("1500"), Value(1500));
    EXPECT_EQ(m.value(1500), Value(-1500));

    EXPECT_TRUE(m.remove("10"));
    // A second removal finds nothing and reports false.
    EXPECT_FALSE(m.remove("10"));
    EXPECT_FALSE(m.contains("10"));
    EXPECT_EQ(m.value("11"), Value(11));
    // Removing "10" moves each later entry down by one, so "11" now stands at position 10. An
    // index still holding the old positions would return a neighbour's value.
    EXPECT_EQ(m.entries()[10].first, MapKey("11"));

    // Subscripting a missing key appends it, which makes "new" the last entry checked below.
    m["new"] = 5;
    ValueMap copy = m;
    // The key exists already, so the sizes stay equal, and the write to the copy must leave the
    // original's 1999 alone.
    copy.insert("1999", "changed");
    EXPECT_EQ(copy.size(), m.size());
    EXPECT_EQ(copy.value("1999"), Value("changed"));
    EXPECT_EQ(m.value("1999"), Value(1999));
    EXPECT_EQ(copy.value("new"), Value(5));
    EXPECT_EQ(copy.entries().last().first, MapKey("new"));

    // Keys changed through mutable iteration are found under their new name.
    for (auto &entry : copy) {
        if (entry.first == MapKey("1998"))
            entry.first = MapKey("renamed");
    }
    // The loop wrote the key directly into the entry; an index left as it was would still find
    // 1998 and miss the new name.
    EXPECT_EQ(copy.value("renamed"), Value(1998));
    EXPECT_FALSE(copy.contains("1998"));

    ValueMap moved = std::move(copy);
    EXPECT_EQ(moved.value(7), Value(-7));
    // A key added after the move has to be found just like those that came with it.
    moved.appendUnique("tail", true);
    EXPECT_EQ(moved.value("tail"), Value(true));
}

// Maps read from the store may have null, boolean and decimal keys; no kind ever matches another.
TEST(ValueMap, KeysOfEveryKindStayApartInSmallAndLargeMaps)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.0 and -0.0 are two keys here, although they are equal as Values, and NaN must be found
    // again although it differs from itself in C++.
    const QList<MapKey> keys = {MapKey::null(),
                                MapKey::boolean(true),
                                MapKey::boolean(false),
                                MapKey::decimal(1.0),
                                MapKey::decimal(0.0),
                                MapKey::decimal(-0.0),
                                MapKey::decimal(nan),
                                MapKey(1),
                                MapKey(0),
                                MapKey("1"),
                                MapKey("true"),
                                MapKey("null")};
    for (const int filler : {0, 20}) { // below and above the size where maps build an index
        SCOPED_TRACE(filler);
        ValueMap m;
        for (int i = 0; i < filler; ++i)
            m.insert(QStringLiteral("f%1").arg(i), i);
        // Each key stores its own position, so a clash shows up twice: if decimal 1.0 matched the
        // int 1, the map would be one entry short and looking up position 3 would give 7.
        for (qsizetype i = 0; i < keys.size(); ++i)
            m.insert(keys[i], int(i));
        ASSERT_EQ(m.size(), filler + keys.size());
        for (qsizetype i = 0; i < keys.size(); ++i)
            EXPECT_EQ(m.value(keys[i]), Value(int(i))) << keys[i].toString().toStdString();
        EXPECT_FALSE(m.contains(MapKey::decimal(2.0)));
    }

    EXPECT_EQ(MapKey::null().toString(), QStringLiteral("null"));
    EXPECT_EQ(MapKey::boolean(false).toString(), QStringLiteral("false"));
    EXPECT_EQ(MapKey::decimal(1.0).toString(), QStringLiteral("1.0"));
    EXPECT_TRUE(MapKey::boolean(true).toBool());
    // Key accessors do not convert either: a true key read as an int gives 0 and not 1.
    EXPECT_EQ(MapKey::boolean(true).toInt(), 0);
    EXPECT_EQ(MapKey::decimal(2.5).toDouble(), 2.5);
    EXPECT_TRUE(MapKey::decimal(2.5).toText().isEmpty());
    ValueMap m;
    m.insert(MapKey::boolean(true), 1);
    m.insert(MapKey::decimal(0.5), 2);
    // Keys are written without quotes, so this form does not tell a boolean key from the text
    // "true".
    EXPECT_EQ(Value(m).textForm(), QStringLiteral("{true: 1, 0.5: 2}"));
}
