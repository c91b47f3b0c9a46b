/*
 * Pins down the JSON parser and writer: the Value each text becomes, the offset at which bad input
 * is reported, and the exact bytes written. Most tests feed parseJson and toJson into each other,
 * so a byte-for-byte match shows that key order and number kinds survive. Bad text must end in a
 * JsonParseError, and a value JSON has no form for in a JsonWriteError. Nesting depth is limited
 * in both directions by kJsonMaxDepth.
 */
#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tarvik;

namespace {
// Gives the same bytes back only for text already in the writer's own compact form: "2e0" would
// return as "2.0".
QByteArray roundTrip(const QByteArray &json)
{
    return toJson(parseJson(json));
}
} // namespace

TEST(Json, RoundTripKeepsOrderAndNumberKinds)
{
    // Spelled just as the writer spells it, with no spaces, a signed exponent in 1e+21 and the
    // sign kept on -0.0; other valid spellings would fail the byte comparison.
    const QByteArray json = R"({"z":1,"a":2.0,"m":{"y":[1,2.5,-0.0,1e+21,1.5e-7],"b":null},)"
                            R"("t":true,"f":false,"s":"x","e":[],"o":{}})";
    EXPECT_EQ(roundTrip(json), json);

    const Value v = parseJson(json);
    EXPECT_TRUE(v["z"].isInt());
    EXPECT_TRUE(v["a"].isDouble());
    // "y" before "b" shows that keys keep their order in the text and are not sorted.
    EXPECT_EQ(v["m"].toMap().keys(), (QList<MapKey>{"y", "b"}));
    EXPECT_TRUE(v["m"]["b"].isNull());
    // A member holding null is still a member, so contains() tells it from an absent key, which
    // isNull() alone might not.
    EXPECT_TRUE(v["m"].contains("b"));
}

TEST(Json, NumberKinds)
{
    // A fraction or an exponent makes a double even when the value is whole, so "2e0" is 2.0.
    // Plain digits make an integer as long as they fit in 64 bits: 9223372036854775807 does, one
    // more becomes a double. Values too small for a double turn into zero and keep their sign, and
    // 0.1e309 is accepted because its value, 1e308, is in range.
    const struct
    {
        const char *json;
        Value value;
        bool isInt;
        // A whole double is written with ".0" or an exponent, so that it reads back as a double
        // and not as an integer.
        const char *written;
    } cases[] = {
            {"2", Value(2), true, "2"},
            {"-0", Value(0), true, "0"},
            {"2.0", Value(2.0), false, "2.0"},
            {"2e0", Value(2.0), false, "2.0"},
            {"2E+2", Value(200.0), false, "200.0"},
            {"9223372036854775807", Value(std::numeric_limits<qint64>::max()), true,
             "9223372036854775807"},
            {"-9223372036854775808", Value(std::numeric_limits<qint64>::min()), true,
             "-9223372036854775808"},
            {"9223372036854775808", Value(9223372036854775808.0), false, "9223372036854776000.0"},
            {"123456789012345678901234", Value(1.2345678901234569e23), false,
             "1.2345678901234569e+23"},
            {"0.1", Value(0.1), false, "0.1"},
            {"1e-400", Value(0.0), false, "0.0"},
            {"-1e-400", Value(-0.0), false, "-0.0"},
            {"0.00001e-400", Value(0.0), false, "0.0"},
            {"5e-324", Value(5e-324), false, "5e-324"},
            {"0.1e309", Value(1e308), false, "1e+308"},
    };
    for (const auto &c : cases) {
        const Value v = parseJson(c.json);
        EXPECT_EQ(v.isInt(), c.isInt) << c.json;
        EXPECT_EQ(v, c.value) << c.json;
        EXPECT_EQ(toJson(v), QByteArray(c.written)) << c.json;
    }
}

TEST(Json, BadInputsReportOffsets)
{
    const struct
    {
        // A QByteArray and not a C string, because one input holds a NUL byte that would otherwise
        // cut it short.
        QByteArray json;
        // Counted in bytes, not characters: in the last case é takes bytes 2 and 3, so the stray
        // byte after it is at 4.
        qsizetype offset;
    } cases[] = {
            {"", 0},
            {"   ", 3},
            {"[1,2", 4},
            {"[1,2,", 5},
            {"{\"a\":1", 6},
            {"{\"a\"", 4},
            {"{\"a\" 1}", 5},
            {"{a:1}", 1},
            {"{\"a\":1,}", 7},
            {"[1,]", 3},
            {"[1 2]", 3},
            {"\"abc", 4},
            {"\"a\\x\"", 2},
            {"\"a\\u12\"", 6},
            {"\"a\\u12G4\"", 6},
            {"\"\\uD800\"", 1},
            {"\"\\uD800\\u0041\"", 1},
            {"\"ab\\uDC00\"", 3},
            {"\"\\uD83D\"x", 1},
            {"\"a\tb\"", 2},
            {"\"a\nb\"", 2},
            {QByteArray("\"a\0b\"", 5), 2},
            {"[1] x", 4},
            {"{}{}", 2},
            {"nul", 0},
            {"True", 0},
            {"NaN", 0},
            {"-Infinity", 1},
            {"01", 1},
            {"-01", 2},
            {"1.", 2},
            {".5", 0},
            {"+1", 0},
            {"1e", 2},
            {"1e+", 3},
            {"-", 1},
            {"1e400", 0},
            {"-1e400", 0},
            {"\"\xC3\"", 1}, // truncated sequence
            {"\"a\xC3(\"", 2}, // bad continuation
            {"\"\xC0\xAF\"", 1}, // overlong
            {"\"\xE0\x80\xAF\"", 1}, // overlong
            {"\"\xED\xA0\x80\"", 1}, // encoded surrogate
            {"\"\xF4\x90\x80\x80\"", 1}, // beyond U+10FFFF
            {"\"\xFF\"", 1},
            {"\"\x80\"", 1},
            {"[\"é\xE9\"]", 4}, // Latin-1 byte after valid UTF-8
    };
    for (const auto &c : cases) {
        try {
            parseJson(c.json);
            ADD_FAILURE() << "accepted: " << c.json.toStdString();
        } catch (const JsonParseError &e) {
            EXPECT_EQ(e.offset(), c.offset) << c.json.toStdString() << ": " << e.what();
            EXPECT_FALSE(e.reason().isEmpty());
        }
    }
}

TEST(Json, DeepNestingFailsCleanly)
{
    // Far beyond the limit, so a parser that recursed without a bound could exhaust the stack here
    // instead of throwing.
    const QByteArray deep(100000, '[');
    try {
        parseJson(deep);
        FAIL() << "accepted";
    } catch (const JsonParseError &e) {
        // Offsets start at 0, so the brackets before this one use up the allowed depth and this is
        // the first one too many.
        EXPECT_EQ(e.offset(), kJsonMaxDepth);
        EXPECT_TRUE(e.reason().contains(QLatin1String("deep")));
    }

    // The limit itself is allowed, and what is read can be written.
    const QByteArray atLimit = QByteArray(kJsonMaxDepth, '[') + QByteArray(kJsonMaxDepth, ']');
    EXPECT_EQ(roundTrip(atLimit), atLimit);

    Value tooDeep;
    // The loop runs kJsonMaxDepth + 1 times and adds one list each time, which ends one level past
    // the limit. The value is built by hand because the parser would refuse such text.
    for (int i = 0; i <= kJsonMaxDepth; ++i)
        tooDeep = Value(ValueList{tooDeep});
    EXPECT_THROW(toJson(tooDeep), JsonWriteError);
}

TEST(Json, UnicodeRoundTrip)
{
    const QString text = QStringLiteral("Vérification à l'œil — 温度 😀 \u00A0fin");
    const QByteArray json = toJson(Value(text));
    EXPECT_EQ(json, "\"" + text.toUtf8() + "\"");
    EXPECT_EQ(parseJson(json), Value(text));

    // Escapes read to the same text, including a surrogate pair and NUL.
    const Value escaped = parseJson(R"("V\u00e9rification \ud83d\ude00 \u0000 \/ \"q\" \\")");
    EXPECT_EQ(escaped.toText(),
              QStringLiteral("Vérification 😀 ") + QChar(0) + QStringLiteral(" / \"q\" \\"));
    // A leading byte order mark is not data.
    EXPECT_EQ(parseJson("\xEF\xBB\xBF[1]"), Value(ValueList{1}));
}

TEST(Json, WritesEscapesForControlCharacters)
{
    const QString text = QStringLiteral("a\"b\\c\nd\te\r\b\f") + QChar(1) + QChar(0x1F) + u'/';
    const QByteArray json = toJson(Value(text));
    EXPECT_EQ(json, QByteArray(R"("a\"b\\c\nd\te\r\b\f\u0001\u001f/")"));
    EXPECT_EQ(parseJson(json).toText(), text);
}

TEST(Json, DuplicateKeysLastValueFirstPosition)
{
    const Value v = parseJson(R"({"a":1,"b":2,"a":3})");
    EXPECT_EQ(toJson(v), QByteArray(R"({"a":3,"b":2})"));
    // Keys repeat only within one object: the "a" inside the list is left alone, while the outer
    // "a" changes from a map to a list and stays first.
    const Value nested = parseJson(R"({"a":{"x":1,"x":2},"b":[{"a":1,"b":2}],"a":[3]})");
    EXPECT_EQ(toJson(nested), QByteArray(R"({"a":[3],"b":[{"a":1,"b":2}]})"));

    // The same in a map large enough to be indexed.
    QByteArray big = "{";
    for (int i = 0; i < 100; ++i)
        big += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    big += "\"k5\":\"last\"}";
    const Value m = parseJson(big);
    // The text holds 101 pairs, but "k5" comes twice, so the last pair replaces a value and adds
    // no entry.
    EXPECT_EQ(m.toMap().size(), 100);
    EXPECT_EQ(m["k5"], Value("last"));
    EXPECT_EQ(m.toMap().entries()[5].first, MapKey("k5"));
}

TEST(Json, WriteRefusesWhatJsonCannotHold)
{
    // Values with no JSON form, some of them buried in containers so that the writer has to look
    // all the way down. In the last row 1 << 40 is 1099511627776, the same digits as the text key
    // beside it; the shift needs qint64 because it is too wide for an int.
    const Value bad[] = {
            Value(std::numeric_limits<double>::quiet_NaN()),
            Value(std::numeric_limits<double>::infinity()),
            Value(ValueMap{{"x", ValueList{-std::numeric_limits<double>::infinity()}}}),
            Value(QString(QChar(0xD800))),
            Value(QStringLiteral("a") + QChar(0xDC00) + QChar(0xD800)),
            Value::fromRecord(42),
            Value(QDateTime()),
            Value(ValueMap{{MapKey::boolean(true), 1}}),
            Value(ValueMap{{"a", ValueMap{{MapKey::null(), 1}}}}),
            Value(ValueMap{{MapKey::decimal(1.5), 1}}),
            // Two keys that would be written as the same name.
            Value(ValueMap{{7, 1}, {"7", 2}}),
            Value(ValueMap{{"-12", 1}, {"x", 2}, {-12, 3}}),
            Value(ValueList{ValueMap{{"a", ValueMap{{qint64(1) << 40, 1}, {"1099511627776", 2}}}}}),
    };
    for (const Value &v : bad)
        EXPECT_THROW(toJson(v), JsonWriteError) << v.textForm().toStdString();
}

TEST(Json, IntKeysBesideTextKeysThatOnlyLookAlike)
{
    // An integer key is written in plain decimal, so it clashes only with a text of exactly those
    // characters: 7 with "7", but not with "07", "+7" or " 7".
    const Value v(ValueMap{{7, 1}, {"07", 2}, {"+7", 3}, {" 7", 4}, {0, 5}, {"-0", 6}});
    EXPECT_EQ(toJson(v), QByteArray(R"({"7":1,"07":2,"+7":3," 7":4,"0":5,"-0":6})"));
}

TEST(Json, ClashingKeysInALargeMapNameTheKey)
{
    ValueMap map;
    for (int i = 0; i < 200; ++i)
        map.insert(i, i);
    // To the map this is a new key beside the integer 150; the two meet only when they are written
    // as names.
    map.insert(QStringLiteral("150"), 0);
    try {
        toJson(Value(map));
        ADD_FAILURE() << "no error";
    } catch (const JsonWriteError &e) {
        EXPECT_STREQ(
                e.what(),
                R"(Cannot write JSON: the integer key 150 and the text key "150" would both be written as "150")");
    }
}

TEST(Json, WritesBytesDateTimesAndIntKeys)
{
    const QDateTime dt(QDate(2024, 5, 17), QTime(8, 30, 5, 42), Qt::UTC);
    // The length is given because the bytes start with NUL. 00 FF 68 69 becomes AP9oaQ== in
    // Base64, where the fourth byte stands alone in its group and brings the two padding signs.
    const Value v(ValueMap{{"bytes", QByteArray("\x00\xFFhi", 4)}, {"at", dt}, {7, "seven"}});
    EXPECT_EQ(toJson(v),
              QByteArray(R"({"bytes":"AP9oaQ==","at":"2024-05-17T08:30:05.042Z","7":"seven"})"));
}

TEST(Json, IndentedFormReadsBack)
{
    const Value v = parseJson(R"({"a":[1,{"b":null}],"c":{},"d":[]})");
    const QByteArray indented = toJson(v, JsonFormat::Indented);
    EXPECT_EQ(indented,
              QByteArray("{\n  \"a\": [\n    1,\n    {\n      \"b\": null\n    }\n  ],\n"
                         "  \"c\": {},\n  \"d\": []\n}"));
    // Compared in compact form, where the indentation no longer counts and only the content can
    // differ.
    EXPECT_EQ(toJson(parseJson(indented)), toJson(v));
}
