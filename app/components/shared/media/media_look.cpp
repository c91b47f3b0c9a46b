/*
 * Turns the theme's tokens into the sizes and colours of the media tools, and those into the style
 * sheet their pages set. makeMediaLook is reached through the header's mediaLook, which mediaStyle
 * also calls, so the style sheet and the widgets that size themselves draw on the same set of
 * values. The arrow functions stand apart: they depend on the application's layout direction, not
 * on the theme.
 */
#include "components/shared/media/media_look.h"

#include "theme/media_colours.h"

#include <QGuiApplication>

namespace tarvik {

MediaLook makeMediaLook(const ThemeData &t)
{
    // The fields start at zero or as an invalid colour, so one added to MediaLook and not set here
    // leaves its users without a size or colour.
    MediaLook l;
    l.scanBoxWidth = 300;
    l.scanBoxHeight = 320;
    l.scanPicture = 150;
    l.scanTitleSize = t.fontL;
    l.scanButtonWidth = 150;
    l.scanButtonHeight = t.touchTarget;
    l.pageFieldWidth = 48;
    l.barFontSize = t.fontM;
    l.recordGlyph = 50;
    l.controlGlyph = 30;
    l.elapsedSize = 36;
    l.surveyElapsedSize = t.fontXl + 6;
    l.playerHeight = 80;
    l.playerRowWidth = 500;
    l.playerGlyph = 24;
    l.cardRadius = t.radiusS;
    l.levelHeight = t.spaceXs;
    l.smallButton = t.touchTarget;
    l.smallGlyph = 22;
    l.previewMaxHeight = 500;
    l.cameraLabelSize = t.fontS;
    l.cameraIconSize = 50;
    l.listTileHeight = 200;
    l.dotSize = t.spaceXs;
    l.gap = t.spaceM;
    l.smallGap = t.spaceS;
    l.spacing = t.spaceXs;
    l.touchTarget = t.touchTarget;

    // Colours come from two places: the media palette derived from this theme and, for the muted,
    // disabled, primary, secondary and error ones, the theme itself.
    const MediaColours &c = mediaColours(t);
    l.barrier = c.barrier;
    l.card = c.card;
    l.onCard = c.onCard;
    l.muted = t.textFaint;
    l.record = c.record;
    l.control = c.control;
    l.onControl = c.onMedia;
    l.stopGlyph = c.stopGlyph;
    l.disabled = t.buttonDisabled;
    l.cameraInk = c.cameraButtonInk;
    l.cameraIdle = c.cameraButtonIdle;
    l.levelFill = c.levelFill;
    l.levelTrack = c.levelTrack;
    l.viewerBar = c.viewerBar;
    l.onViewerBar = c.onViewerBar;
    l.viewerBackground = c.viewerBackground;
    l.primary = t.primary;
    l.secondary = t.secondary;
    l.error = t.error;
    l.shadow = c.recorderShadow;
    return l;
}

QString mediaStyle(const ThemeData &theme)
{
    const MediaLook &l = mediaLook(theme);
    // The first call fills %1 to %9, the second the lowest markers left, so viewerBackground lands
    // in %10, card in %11 and viewerBar in %12. A new value needs its marker number and its
    // argument at the same rank.
    return QStringLiteral(
                   "QFrame#mediaCard { background: %1; border-radius: %3px; }"
                   "QFrame#mediaCard QLabel { color: %2; }"
                   "QLabel#scanTitle { color: %4; font-size: %5px; font-weight: bold; }"
                   "QLabel[kind=\"mediaElapsed\"] { color: %2; font-weight: bold; }"
                   "QLabel[kind=\"mediaError\"] { color: %6; }"
                   "QLabel[kind=\"mediaNote\"] { color: %2; }"
                   "QWidget#viewerBar { background: %7; }"
                   "QWidget#viewerBar QLabel { color: %8; font-size: %9px; }"
                   "QWidget#viewerBar QLineEdit { color: %8; background: transparent;"
                   " border: 1px solid %8; border-radius: 4px; font-size: %9px; }"
                   "QWidget#viewerBar QToolButton { color: %8; background: transparent;"
                   " border: none; }"
                   "QWidget#viewerBody { background: %11; }"
                   "QWidget#cameraContent { background: %11; }"
                   "QWidget[kind=\"imageFullscreen\"] { background: %10; }"
                   "QWidget[kind=\"imageFullscreen\"] QWidget#viewerBar { background: %12; }")
            .arg(cssColour(l.card), cssColour(l.onCard), QString::number(l.cardRadius),
                 cssColour(l.muted), QString::number(l.scanTitleSize), cssColour(l.error),
                 cssColour(l.primary), cssColour(l.onViewerBar), QString::number(l.barFontSize))
            .arg(cssColour(l.viewerBackground), cssColour(l.card), cssColour(l.viewerBar));
}

// The direction is read at each call, so a button already given this icon keeps it if the
// direction changes later.
const char *backArrowIcon()
{
    return QGuiApplication::isRightToLeft() ? "icon-fleche-droite" : "icon-fleche-gauche";
}

const char *forwardArrowIcon()
{
    return QGuiApplication::isRightToLeft() ? "icon-fleche-gauche" : "icon-fleche-droite";
}

} // namespace tarvik
