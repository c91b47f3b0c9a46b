/*
 * Checks the typed readers that take values out of a parsed JSON object. Literal text goes through
 * object(), which runs the real parser, and the resulting map is handed to required, optional,
 * maybe or lookup. Tag supplies its own fromJson, so the readers can be tried on nested objects
 * and on lists of them. Failures are judged by the parts of JsonTypeError: the key, the expected
 * kind and the actual one.
 */
#include "core/json.h"
#include "core/json_reader.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

struct Tag
{
    qint64 id = 0;
    QString name;

    static Tag fromJson(const ValueMap &o)
    {
        // The id must be there, while the name may come under either spelling or not at all:
        // {"id":2} gives Tag{2, {}}.
        return Tag{json::required<qint64>(o, "id"), json::optional<QString>(o, {"nom", "name"})};
    }
    friend bool operator==(const Tag &, const Tag &) = default;
};

ValueMap object(const char *text)
{
    return parseJson(text).toMap();
}

} // namespace

TEST(JsonReader, FirstNonNullKeyFormWins)
{
    EXPECT_EQ(json::optional<QString>(object(R"({"nom":"A","name":"B"})"), {"nom", "name"}), "A");
    // A null counts as absent, so the search goes on to the next spelling instead of stopping at
    // the first key that exists.
    EXPECT_EQ(json::optional<QString>(object(R"({"nom":null,"name":"B"})"), {"nom", "name"}), "B");
    EXPECT_EQ(json::optional<QString>(object(R"({"name":"B"})"), {"nom", "name"}), "B");

    const char *found = nullptr;
    const ValueMap o = object(R"({"nom":null,"name":"B"})");
    // lookup also reports which spelling supplied the value, here the second, because the first
    // holds null.
    ASSERT_NE(json::lookup(o, {"nom", "name"}, &found), nullptr);
    EXPECT_STREQ(found, "name");
}

TEST(JsonReader, AbsentOrNullGivesDefault)
{
    const ValueMap o = object(R"({"n":null})");
    EXPECT_EQ(json::optional<int>(o, "n", 5), 5);
    EXPECT_EQ(json::optional<int>(o, "missing", 6), 6);
    EXPECT_EQ(json::optional<QString>(o, "n"), QString());
    EXPECT_EQ(json::maybe<double>(o, "n"), std::nullopt);
    EXPECT_EQ(json::optional<QStringList>(o, "n"), QStringList());
    // Reading into an std::optional keeps "no value" apart from false, which a plain bool could
    // not do.
    EXPECT_EQ(json::optional<std::optional<bool>>(o, "n"), std::nullopt);
}

TEST(JsonReader, ReadsKindsAndNestedEntities)
{
    const ValueMap o = object(R"({"i":3,"d":3,"e":2.5,"b":true,"s":"é","l":["a","b"],)"
                              R"("n":[1,2],"t":{"id":1,"name":"x"},"ts":[{"id":2}],)"
                              R"("at":"2024-05-17T08:30:05.042Z","day":"2024-05-17T08:30:05"})");
    EXPECT_EQ(json::required<int>(o, "i"), 3);
    EXPECT_EQ(json::required<double>(o, "d"), 3.0); // an integer is accepted as a double
    EXPECT_EQ(json::required<double>(o, "e"), 2.5);
    EXPECT_TRUE(json::required<bool>(o, "b"));
    EXPECT_EQ(json::required<QString>(o, "s"), QStringLiteral("é"));
    EXPECT_EQ(json::required<QStringList>(o, "l"), (QStringList{"a", "b"}));
    EXPECT_EQ(json::required<QList<qint64>>(o, "n"), (QList<qint64>{1, 2}));
    EXPECT_EQ(json::required<Tag>(o, "t"), (Tag{1, "x"}));
    EXPECT_EQ(json::required<QList<Tag>>(o, "ts"), (QList<Tag>{Tag{2, {}}}));
    EXPECT_EQ(json::required<QDateTime>(o, "at"),
              QDateTime(QDate(2024, 5, 17), QTime(8, 30, 5, 42), Qt::UTC));
    // This text carries no zone, so only the time of day is compared and the test does not depend
    // on the zone given to it.
    EXPECT_EQ(json::required<QDateTime>(o, "day").time(), QTime(8, 30, 5));
    EXPECT_EQ(json::required<Value>(o, "n"), Value(ValueList{1, 2}));
}

TEST(JsonReader, WrongKindThrowsNamingTheKey)
{
    const struct
    {
        const char *json;
        std::function<void(const ValueMap &)> read;
        // The innermost key at fault: {"t":{"id":"x"}} must blame "id", not "t".
        const char *key;
        const char *expected;
        // The kind alone when the kind is wrong, but the value as well when the kind fits and the
        // value does not: 5000000000 is an integer, yet beyond the 32-bit int asked for.
        const char *actual;
    } cases[] = {
            {R"({"id":"7"})", [](const ValueMap &o) { json::required<int>(o, "id"); }, "id", "int",
             "String"},
            {R"({"id":5000000000})", [](const ValueMap &o) { json::required<int>(o, "id"); }, "id",
             "int", "int 5000000000 out of range"},
            {R"({"id":7.5})", [](const ValueMap &o) { json::optional<qint64>(o, "id"); }, "id",
             "int", "double"},
            {R"({"name":3})",
             [](const ValueMap &o) {
                 // The error names "name", the spelling found in the data, although "nom" is
                 // listed first.
                 json::optional<QString>(o, {"nom", "name"});
             },
             "name", "String", "int"},
            {R"({"ok":1})", [](const ValueMap &o) { json::maybe<bool>(o, "ok"); }, "ok", "bool",
             "int"},
            {R"({"l":["a",null]})", [](const ValueMap &o) { json::optional<QStringList>(o, "l"); },
             "l", "String", "Null"},
            {R"({"l":{}})", [](const ValueMap &o) { json::optional<ValueList>(o, "l"); }, "l",
             "List", "Map"},
            {R"({"t":{"id":"x"}})", [](const ValueMap &o) { json::optional<Tag>(o, "t"); }, "id",
             "int", "String"},
            {R"({"t":[1]})", [](const ValueMap &o) { json::optional<Tag>(o, "t"); }, "t", "Map",
             "List"},
            {R"({"at":"yesterday"})", [](const ValueMap &o) { json::maybe<QDateTime>(o, "at"); },
             "at", "DateTime", "String \"yesterday\""},
            {R"({"at":5})", [](const ValueMap &o) { json::maybe<QDateTime>(o, "at"); }, "at",
             "DateTime", "int"},
            {R"({"x":null})",
             [](const ValueMap &o) {
                 // With no usable value under either spelling, the error falls back to the first
                 // one listed, even though "x" is the key that holds the null.
                 json::required<int>(o, {"id", "x"});
             },
             "id", "present", "Null"},
    };
    for (const auto &c : cases) {
        try {
            c.read(object(c.json));
            // Reached only if the reader did not throw; without it, wrongly accepted data would
            // pass unnoticed.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const JsonTypeError &e) {
            EXPECT_EQ(e.key(), QString::fromUtf8(c.key)) << c.json;
            EXPECT_EQ(e.expected(), QString::fromUtf8(c.expected)) << c.json;
            EXPECT_EQ(e.actual(), QString::fromUtf8(c.actual)) << c.json;
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        }
    }
}
