#include "components/shared/media/media_look.h"

namespace tarvik {

MediaLook makeMediaLook(const ThemeData &t)
{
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

    l.barrier = t.mediaBarrier;
    l.card = t.mediaCard;
    l.onCard = t.onMediaCard;
    l.muted = t.textFaint;
    l.record = t.mediaRecord;
    l.control = t.mediaControl;
    l.onControl = t.onMedia;
    l.stopGlyph = t.mediaStopGlyph;
    l.disabled = t.buttonDisabled;
    l.cameraInk = t.cameraButtonInk;
    l.cameraIdle = t.cameraButtonIdle;
    l.levelFill = t.levelFill;
    l.levelTrack = t.levelTrack;
    l.viewerBar = t.viewerBar;
    l.onViewerBar = t.onViewerBar;
    l.viewerBackground = t.viewerBackground;
    l.primary = t.primary;
    l.secondary = t.secondary;
    l.error = t.error;
    l.shadow = t.recorderShadow;
    return l;
}

QString mediaStyle(const ThemeData &theme)
{
    const MediaLook &l = mediaLook(theme);
    return QStringLiteral("QFrame#mediaCard { background: %1; border-radius: %3px; }"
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
                          "QWidget#viewerBody { background: %10; }")
            .arg(cssColour(l.card), cssColour(l.onCard), QString::number(l.cardRadius),
                 cssColour(l.muted), QString::number(l.scanTitleSize), cssColour(l.error),
                 cssColour(l.primary), cssColour(l.onViewerBar), QString::number(l.barFontSize))
            .arg(cssColour(l.viewerBackground));
}

} // namespace tarvik
