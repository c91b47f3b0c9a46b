/*
 * Fills one colour table for light and one for dark, each on first use, and returns a reference to
 * the one the theme's dark flag selects.
 */
#include "theme/media_colours.h"

namespace tarvik {

namespace {

MediaColours lightMedia()
{
    MediaColours c;
    c.record = QColor(226, 89, 93);
    c.control = QColor(59, 158, 215);
    c.onMedia = QColor(Qt::white);
    c.stopGlyph = QColor(Qt::black);
    c.cameraButtonInk = QColor(0x55, 0x55, 0x55);
    c.cameraButtonIdle = QColor(0xD3, 0xD2, 0xD2);
    c.levelFill = QColor(0x4C, 0xAF, 0x50);
    c.levelTrack = QColor(0xF4, 0x43, 0x36);
    // The fourth number is opacity out of 255: 128 covers about half, and the viewer bar's 153 is
    // 60 percent.
    c.barrier = QColor(0, 0, 0, 128);
    c.viewerBar = QColor(0, 0, 0, 153);
    c.onViewerBar = QColor(Qt::white);
    c.viewerBackground = QColor(Qt::black);
    c.card = QColor(Qt::white);
    c.onCard = QColor(Qt::black);
    c.recorderShadow = QColor(0xFF, 0xC1, 0x07);
    return c;
}

MediaColours darkMedia()
{
    // Only the camera buttons and cards differ in dark; the rest carries over.
    MediaColours c = lightMedia();
    c.cameraButtonInk = QColor(0xE0, 0xE0, 0xE0);
    c.cameraButtonIdle = QColor(0x75, 0x75, 0x75);
    c.card = QColor(0x2B, 0x2D, 0x31);
    c.onCard = QColor(0xE8, 0xEA, 0xED);
    return c;
}

} // namespace

const MediaColours &mediaColours(const ThemeData &theme)
{
    static const MediaColours lightColours = lightMedia();
    static const MediaColours darkColours = darkMedia();
    return theme.dark ? darkColours : lightColours;
}

} // namespace tarvik
