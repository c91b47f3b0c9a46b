#pragma once

// The look of the photo, signature and list inputs, computed from the theme's tokens.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct MediaInputLook
{
    int boxBelow = 0; // below the photo input's frame
    int cameraDiameter = 0;
    int cameraGlyph = 0;
    int buttonGap = 0; // camera to gallery
    int historyRoom = 0; // the empty line under the buttons when a history control is there
    int actionGlyph = 0; // edit and delete
    int actionPadding = 0;
    int nameGap = 0; // title line to name line
    int titleGap = 0; // signature title to its box
    int signatureRadius = 0;
    int signaturePadding = 0;
    int clearInset = 0; // the clear button from the box's bottom corner
    int signatureHeight = 0;
    int signatureHeightTablet = 0;
    int sheetRowGap = 0;

    QColor title;
    QColor action;
    QColor signatureBorder;
    // The signature area is paper in every theme: a signature is black on transparency.
    QColor paper;
    QColor onPaper; // the clear button and the load failure over it
    QColor error;
    QColor cameraFill;
    QColor onCamera;
    QColor viewerBar;
    QColor onViewerBar;
};

MediaInputLook makeMediaInputLook(const ThemeData &theme);
inline const MediaInputLook &mediaInputLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeMediaInputLook);
}
// Set on each of the inputs.
QString mediaInputStyle(const ThemeData &theme);

} // namespace tarvik
