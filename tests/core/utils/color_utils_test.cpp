/*
 * Checks the reading of hex colour text and the share of a width that a column takes.
 */
#include "core/utils/color_utils.h"
#include "core/utils/column_utils.h"

#include <gtest/gtest.h>

using namespace tarvik;

TEST(HexToColor, ReadsSixDigitsAfterTheFirstCharacter)
{
    // The first character may be anything, the next six must be hex digits, and what follows is
    // ignored. Alpha comes out as FF, and unreadable text gives opaque white.
    const struct
    {
        const char *text;
        quint32 argb;
    } cases[] = {
            {"#FF0000", 0xFFFF0000}, {"#00FF00AA", 0xFF00FF00}, {"#0a1B2c", 0xFF0A1B2C},
            {"x123456", 0xFF123456}, {"", 0xFFFFFFFF},          {"#FFF", 0xFFFFFFFF},
            {"#GG0000", 0xFFFFFFFF}, {"# 12345", 0xFFFFFFFF},   {"#-12345", 0xFFFFFFFF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hexToColor(QString::fromUtf8(c.text)).argb(), c.argb) << c.text;
    const Color red = hexToColor(QStringLiteral("#FF0000"));
    EXPECT_EQ(red, (Color{0xFF, 0xFF, 0, 0}));
}

TEST(ColumnWidth, IsTheColumnShareOfTheWidth)
{
    EXPECT_DOUBLE_EQ(calculateColumnWidth(1, 4, 100, 800.0), 200.0);
    EXPECT_DOUBLE_EQ(calculateColumnWidth(1, 3, 100, 300.0), 100.0);
    // 400 * 2 / 4 is 200, and 50 percent of that is 100.
    EXPECT_DOUBLE_EQ(calculateColumnWidth(2, 4, 50, 400.0), 100.0);
    // Zero columns give a width of zero instead of a division by zero.
    EXPECT_DOUBLE_EQ(calculateColumnWidth(1, 0, 100, 800.0), 0.0);
}
