/*
 * Checks small text helpers: picking the first text that is not blank, reading a number out of
 * loose text, joining two parts, and cutting a text into plain and bold spans around the matches
 * of a query.
 */
#include "core/utils/string_utils.h"
#include "core/utils/text_utils.h"

#include "support/text_span_print.h"

#include <gtest/gtest.h>

using namespace tarvik;

TEST(FirstNonEmpty, SkipsNullAndBlankTexts)
{
    // Blanks matter only for the choice; the chosen text comes back with its own spaces.
    EXPECT_EQ(firstNonEmpty({std::nullopt, QStringLiteral("  "), QStringLiteral(" a ")}),
              QStringLiteral(" a "));
    EXPECT_EQ(firstNonEmpty({QStringLiteral("\t\n"), QStringLiteral("b"), QStringLiteral("c")}),
              QStringLiteral("b"));
    EXPECT_EQ(firstNonEmpty({}), std::nullopt);
    EXPECT_EQ(firstNonEmpty({std::nullopt, QStringLiteral("")}), std::nullopt);
}

TEST(ParseCustomNumber, KeepsDigitsAndDecimalMarks)
{
    // Everything but ASCII digits, commas and dots is dropped before reading, and a comma counts
    // as a decimal point. So the minus sign of "-3" is lost and "1e5" reads as 15, while "1.234,5"
    // keeps two marks and gives no number.
    const struct
    {
        std::optional<QString> text;
        std::optional<double> expected;
    } cases[] = {
            {QStringLiteral("12,5"), 12.5},        {QStringLiteral("12.5 kg"), 12.5},
            {QStringLiteral("-3"), 3.0},           {QStringLiteral("€ 1 000"), 1000.0},
            {QStringLiteral(",5"), 0.5},           {QStringLiteral("1.234,5"), std::nullopt},
            {QStringLiteral("abc"), std::nullopt}, {QStringLiteral(""), std::nullopt},
            {std::nullopt, std::nullopt},          {QStringLiteral("1e5"), 15.0},
            {QStringLiteral("١٢"), std::nullopt}, // only ASCII digits count
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseCustomNumber(c.text), c.expected)
                << c.text.value_or(QStringLiteral("<null>")).toStdString();
}

TEST(SafeConcat, LeavesOutBlankParts)
{
    EXPECT_EQ(safeConcat(QStringLiteral("Dupont"), QStringLiteral("  ")), QStringLiteral("Dupont"));
    EXPECT_EQ(safeConcat(QStringLiteral(" "), QStringLiteral("Jean")), QStringLiteral("Jean"));
    // The two spaces are the parts' own: nothing is trimmed and no separator is added.
    EXPECT_EQ(safeConcat(QStringLiteral("Jean "), QStringLiteral(" Dupont")),
              QStringLiteral("Jean  Dupont"));
    EXPECT_EQ(safeConcat(QStringLiteral("Jean"), std::nullopt), QStringLiteral("Jean"));
    EXPECT_EQ(safeConcat(QString(), std::nullopt), QString());
}

namespace {
TextSpan plain(const char *text)
{
    // Text outside a match carries no style at all.
    return TextSpan{QString::fromUtf8(text), std::nullopt};
}
TextSpan bold(const char *text)
{
    return TextSpan{QString::fromUtf8(text), TextStyle{700, Color::fromArgb(0xFF000000)}};
}
} // namespace

TEST(HighlightOccurrences, BoldsEveryOccurrenceInItsOwnCase)
{
    // Matches are taken from left to right without overlap: "aaaa" holds "aa" twice, and "aaa"
    // holds it once with one letter left over. An empty query, or one that is not found, gives the
    // whole text as one plain span, even when that text is empty.
    const struct
    {
        const char *text, *query;
        TextSpans expected;
    } cases[] = {
            {"Pompe POMPE", "pompe", {bold("Pompe"), plain(" "), bold("POMPE")}},
            {"Pompe POMPE", "", {plain("Pompe POMPE")}},
            {"Pompe", "vanne", {plain("Pompe")}},
            {"la pompe à eau", "POMPE", {plain("la "), bold("pompe"), plain(" à eau")}},
            {"aaaa", "aa", {bold("aa"), bold("aa")}},
            {"aaa", "aa", {bold("aa"), plain("a")}},
            {"", "a", {plain("")}},
            // Lower-casing "İ" gives two units; the cut still falls between source characters.
            {"İzmir izmir", "izmir", {plain("İzmir "), bold("izmir")}},
            {"İzmir", "zmir", {plain("İ"), bold("zmir")}},
    };
    // In the rows with "İ", the lower-cased text is one unit longer than the source, so "zmir"
    // starts at 2 there but at 1 in the source. Using the lower-cased position directly would cut
    // one character too late.
    for (const auto &c : cases)
        EXPECT_EQ(highlightOccurrences(QString::fromUtf8(c.text), QString::fromUtf8(c.query)),
                  c.expected)
                << c.text << " / " << c.query;
}
