/*
 * Fixes the results of small helpers for values, texts, numbers, ordering and copying, mostly
 * through tables of inputs at the edges of each rule. Accent folding and accent-blind search
 * belong together: the search expects its terms in folded form, so a change to the folding shows
 * in both tables. The tests share no state and need no order.
 */
#include "core/utils/number_utils.h"
#include "core/utils/object_utils.h"
#include "core/utils/sort_utils.h"
#include "core/utils/utilities.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarvik;

// Blank text counts as empty, but the text 0 does not. Containers are judged by their size and not
// by their content, so a list holding 0 and a map holding null are both truthy.
TEST(IsFalsy, EmptyAndZeroValuesAreFalsy)
{
    const struct
    {
        Value value;
        bool falsy;
    } cases[] = {
            {Value(), true},
            {Value(false), true},
            {Value(QStringLiteral("  ")), true},
            {Value(QStringLiteral("")), true},
            {Value(0), true},
            {Value(0.0), true},
            {Value(-0.0), true},
            {Value(ValueList{}), true},
            {Value(ValueMap{}), true},
            {Value(QByteArray()), true},
            {Value(QStringLiteral("0")), false},
            {Value(1), false},
            {Value(0.5), false},
            {Value(ValueList{Value(0)}), false},
            {Value(ValueMap{{"a", Value()}}), false},
            {Value(true), false},
            {Value(QDateTime::currentDateTime()), false},
    };
    int i = 0;
    for (const auto &c : cases)
        EXPECT_EQ(isFalsy(c.value), c.falsy) << "case " << i++;
}

// Folding also lower-cases and can change the length: Œ becomes oe and the ﬃ ligature becomes ffi,
// while ß becomes a single s. Positions in the folded text therefore do not always match those in
// the original.
TEST(RemoveAccents, FoldsLatinLettersToTheirBase)
{
    const struct
    {
        const char *text, *folded;
    } cases[] = {
            {"Électricité Générale", "electricite generale"},
            {"éèêë ⓔ àâäå ç ñ ø ł ı", "eeee e aaaa c n o l i"},
            {"Æsop Œuvre ǳ ǉ ǌ ǅ", "aesop oeuvre dz lj nj dz"},
            {"ﬀ ﬁ ﬂ ﬃ ﬄ ꜳ þorn", "ff fi fl ffi ffl aa thorn"},
            {"Straße ẞ", "strase s"},
            {"ＡＢｃ Ⓐ", "abc a"},
            {"Tiếng Việt đường", "tieng viet duong"},
            {"e\u0301te\u0300", "ete"}, // combining marks
            {"İstanbul", "istanbul"},
            {"Ελλάδα 東京 123-?", "ελλάδα 東京 123-?"}, // outside the Latin table: only lower-cased
            {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(removeAccents(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}

// Text and query are both folded, and each blank-separated term must occur somewhere, in any
// order. "gen elec" matches "Électricité générale", while "gen plomb" fails on its second term.
// Doubled or trailing blanks do not spoil a match. "strasse" misses "Straße" because that folds to
// "strase".
TEST(SearchWithoutAccents, EveryQueryTermOccursInTheFoldedText)
{
    const struct
    {
        // An absent text differs from an empty one: the empty query matches the empty text but not
        // nullopt.
        std::optional<QString> text;
        const char *query;
        bool matches;
    } cases[] = {
            {QStringLiteral("Électricité générale"), "gen elec", true},
            {QStringLiteral("Électricité générale"), "GÉN", true},
            {QStringLiteral("Électricité générale"), "gen elec ", true},
            {QStringLiteral("Électricité générale"), "gen  elec", true},
            {QStringLiteral("Électricité générale"), "gen plomb", false},
            {QStringLiteral("Straße"), "strasse", false},
            {QStringLiteral("Straße"), "strase", true},
            {QStringLiteral(""), "", true},
            {QStringLiteral("abc"), "", true},
            {std::nullopt, "", false},
            {std::nullopt, "a", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(searchWithoutAccents(c.text, QString::fromUtf8(c.query)), c.matches)
                << c.text.value_or(QStringLiteral("<null>")).toStdString() << " / " << c.query;
}

TEST(IsNumeric, AcceptsFiniteNumbersAndNegativeInfinity)
{
    // Values too large for a double become infinite, so -1e400 passes just as -Infinity does,
    // while 1e400 is refused like Infinity. 1e-400 underflows to zero, which is finite.
    for (const char *yes : {"12", "-3.5", "1e3", "-Infinity", " 7 ", "+2", ".5", "5.", "1E-3",
                            "\t-0\n", "1e-400", "-1e400", "0.000e99999"})
        EXPECT_TRUE(isNumeric(QString::fromUtf8(yes))) << yes;
    // Only ASCII digits and a decimal point count, so the Arabic-Indic digits and the decimal
    // comma are refused.
    for (const char *no : {"abc", "", " ", "NaN", "-NaN", "Infinity", "+Infinity", "1e400", "1,5",
                           "1.2.3", "e3", "1e", "0x10", "--1", "1 2", "١٢", "inf", "."})
        EXPECT_FALSE(isNumeric(QString::fromUtf8(no))) << no;
}

TEST(IsValidEmail, PlainAddressesWithOneDomainDot)
{
    for (const char *yes : {"jean.dupont@exemple.fr", "a+b!#$%&'*/=?^_`{|}~-@x-y.com", "A@B.CO"})
        EXPECT_TRUE(isValidEmail(QString::fromUtf8(yes))) << yes;
    // A second dot in the domain is refused, as are an ending of one letter and an ending with a
    // digit. The newline case matters because a dollar anchor in a regular expression can also
    // match just before a final newline.
    for (const char *no : {"jean@mail.exemple.fr", "jean@exemple.f", "jéan@exemple.fr",
                           "jean@exemple.fr\n", "jean@exemple", "@exemple.fr", "jean@@exemple.fr",
                           "jean dupont@exemple.fr", "jean@exemple.f1", ""})
        EXPECT_FALSE(isValidEmail(QString::fromUtf8(no))) << no;
}

TEST(CompareNulls, SortsNullsLast)
{
    QList<std::optional<int>> values{3, std::nullopt, 1};
    // std::sort needs a strict ordering, so the three-way result is reduced to "less than zero".
    std::sort(values.begin(), values.end(),
              [](const auto &a, const auto &b) { return compareNulls(a, b) < 0; });
    EXPECT_EQ(values, (QList<std::optional<int>>{1, 3, std::nullopt}));
    // Two nulls have to compare as equal, or the ordering used for the sort above would be
    // invalid. The type is spelled out because nullopt gives the compiler nothing to deduce it
    // from.
    EXPECT_EQ(compareNulls<int>(std::nullopt, std::nullopt), 0);
    EXPECT_EQ(compareNulls<int>(std::nullopt, 1), 1);
    EXPECT_EQ(compareNulls<int>(1, std::nullopt), -1);
    EXPECT_EQ(compareNulls<int>(2, 2), 0);
}

TEST(CloneDeep, CopiesNestedMapsAndSharesLists)
{
    const ValueList list{Value(1), Value(2)};
    ValueMap source{{"name", Value(QStringLiteral("P1"))},
                    {"inner", Value(ValueMap{{"deep", Value(ValueMap{{"x", Value(1)}})}})},
                    {"list", Value(list)}};
    ValueMap copy = cloneDeep(source);
    EXPECT_EQ(copy, source);
    // Map equality ignores order, so the key order of the copy needs its own check.
    EXPECT_EQ(copy.keys(), source.keys());

    // Writes two levels down in the copy; the source must still hold 1 there, which a copy of the
    // outer map alone would not ensure if the inner maps were shared.
    copy["inner"].map()["deep"].map()["x"] = Value(2);
    copy["inner"].map().insert("added", Value(true));
    EXPECT_EQ(source["inner"]["deep"]["x"], Value(1));
    EXPECT_FALSE(source["inner"].contains("added"));

    // Lists are not copied element by element: both maps hold the same list data.
    EXPECT_EQ(copy["list"].toList().constData(), source["list"].toList().constData());
}

// A text is refused and not parsed, so "3" gives nullopt just as null does, and a caller cannot
// tell the two apart.
TEST(AsDouble, NumbersBecomeDoublesNullStaysNull)
{
    EXPECT_EQ(asDouble(Value(3)), 3.0);
    EXPECT_EQ(asDouble(Value(2.5)), 2.5);
    EXPECT_EQ(asDouble(Value()), std::nullopt);
    EXPECT_EQ(asDouble(Value(QStringLiteral("3"))), std::nullopt);
}
