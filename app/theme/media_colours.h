#pragma once

// The colours of the media tools (recorder, player, camera, viewers, scanning), for the light and
// the dark tables; kept beside the theme so that the tools' look takes them from one place.

#include "theme/theme.h"

#include <QColor>

namespace tarvik {

struct MediaColours
{
    QColor record; // the record and microphone buttons
    QColor control; // pause and stop
    QColor onMedia; // glyphs on those buttons
    QColor stopGlyph;
    QColor cameraButtonInk;
    QColor cameraButtonIdle; // a disabled camera button
    QColor levelFill; // the input level while recording
    QColor levelTrack;
    QColor barrier; // behind the scanning box
    QColor viewerBar; // the full-screen picture's title bar
    QColor onViewerBar;
    QColor viewerBackground;
    QColor card; // the recorder and player cards
    QColor onCard;
    QColor recorderShadow;
};

// Those of the table's mode: light or dark.
const MediaColours &mediaColours(const ThemeData &theme);

} // namespace tarvik
