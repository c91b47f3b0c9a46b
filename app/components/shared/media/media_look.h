#pragma once

// The look of the media tools (scanning, viewers, recorder, player, camera, pictures), computed
// from the theme's tokens, and the style fragment each of their pages sets on itself.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct MediaLook
{
    // Scanning box.
    int scanBoxWidth = 0;
    int scanBoxHeight = 0;
    int scanPicture = 0;
    int scanTitleSize = 0;
    int scanButtonWidth = 0;
    int scanButtonHeight = 0;
    // Viewers.
    int pageFieldWidth = 0;
    int barFontSize = 0;
    // Recorder and player.
    int recordGlyph = 0;
    int controlGlyph = 0;
    int elapsedSize = 0;
    int surveyElapsedSize = 0;
    int playerHeight = 0;
    int playerRowWidth = 0;
    int playerGlyph = 0;
    int cardRadius = 0;
    int levelHeight = 0;
    int smallButton = 0; // the round microphone and picture buttons
    int smallGlyph = 0;
    // Camera.
    int previewMaxHeight = 0;
    int cameraLabelSize = 0;
    int cameraIconSize = 0;
    // Picture lists.
    int listTileHeight = 0;
    int dotSize = 0;
    int gap = 0;
    int smallGap = 0;
    int spacing = 0;
    int touchTarget = 0;

    QColor barrier;
    QColor card;
    QColor onCard;
    QColor muted;
    QColor record;
    QColor control;
    QColor onControl;
    QColor stopGlyph;
    QColor disabled;
    QColor cameraInk;
    QColor cameraIdle;
    QColor levelFill;
    QColor levelTrack;
    QColor viewerBar;
    QColor onViewerBar;
    QColor viewerBackground;
    QColor primary;
    QColor secondary;
    QColor error;
    QColor shadow;
};

MediaLook makeMediaLook(const ThemeData &theme);
inline const MediaLook &mediaLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeMediaLook);
}
// Set on each media page and card.
QString mediaStyle(const ThemeData &theme);

// The icon of the arrow toward where the reader came from (the previous page): left, or right in
// a right-to-left language; and of the one toward what comes next.
const char *backArrowIcon();
const char *forwardArrowIcon();

} // namespace tarvik
