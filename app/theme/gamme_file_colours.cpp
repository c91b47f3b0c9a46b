/*
 * Holds two colour tables for attachments, the dark one derived from the light, and picks between
 * them by the theme's dark flag.
 */
#include "theme/gamme_file_colours.h"

namespace tarvik {

namespace {

GammeFileColours light()
{
    GammeFileColours c;
    c.pictureButton = QColor(0x2E, 0x7D, 0x32);
    c.documentButton = QColor(0xE6, 0x51, 0x00);
    c.onButton = QColor(Qt::white);
    c.disabledButton = QColor(0xBD, 0xBD, 0xBD);
    c.itemIcon = QColor(0x75, 0x75, 0x75);
    c.itemText = QColor(0x1B, 0x1B, 0x1B);
    c.card = QColor(Qt::white);
    c.deleteBox = QColor(Qt::white);
    c.onDeleteBox = QColor(Qt::black);
    return c;
}

GammeFileColours dark()
{
    // Fields not replaced below keep their light value: both round buttons, their glyphs and the
    // delete box look alike in either mode.
    GammeFileColours c = light();
    c.itemIcon = QColor(0xBD, 0xBD, 0xBD);
    c.itemText = QColor(0xE8, 0xEA, 0xED);
    c.card = QColor(0x2B, 0x2D, 0x31);
    c.disabledButton = QColor(0x61, 0x61, 0x61);
    return c;
}

} // namespace

const GammeFileColours &gammeFileColours(const ThemeData &theme)
{
    static const GammeFileColours lightColours = light();
    static const GammeFileColours darkColours = dark();
    return theme.dark ? darkColours : lightColours;
}

} // namespace tarvik
