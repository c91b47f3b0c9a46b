#pragma once

// The look of the pages that stop the way (access denied, a screen not yet available): a picture,
// a title and one button in a column, computed from the theme's tokens.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct DeniedLook
{
    int imageWidth = 0;
    int titleGap = 0; // image to title
    int titleSize = 0;
    int buttonGap = 0; // title to button
    int buttonHeight = 0;
    int buttonPaddingH = 0;
    int buttonRadius = 0;
    int backButtonWidth = 0; // the way back from a screen not yet available
    int margin = 0; // from the window's edges

    QColor button;
    QColor onButton;
    QColor buttonPressed;
};

DeniedLook makeDeniedLook(const ThemeData &theme);
inline const DeniedLook &deniedLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeDeniedLook);
}
// Set on the access-denied page itself.
QString deniedStyle(const ThemeData &theme);

} // namespace tarvik
