#pragma once

// The sign-in screen's look, computed from the theme's tokens: its sizes and colours, and the
// style fragment the screen sets on itself.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct LoginLook
{
    int rowGap = 0; // between the form's rows
    int logoGap = 0; // logo to the first field
    int logoHeight = 0;
    int logoHeightLandscape = 0; // on a phone held sideways
    int buttonHeight = 0;
    int buttonFontSize = 0;
    int busySize = 0; // the button's indicator while signing in
    int glyphSize = 0;
    int fieldHeight = 0;
    int fieldPadding = 0; // inside the field, at its ends and between its parts
    int fieldFontSize = 0;
    int linkFontSize = 0;
    int linkPadding = 0;
    int errorFontSize = 0;
    int errorGap = 0; // field to message
    int suggestionRowHeight = 0;
    int suggestionMaxHeight = 0;
    int suggestionRadius = 0;
    int versionFontSize = 0;
    int versionMargin = 0; // above the bottom edge

    QColor text;
    QColor glyph; // the fields' leading and trailing icons
    QColor error;
    QColor link;
    QColor version;
    QColor suggestionFill;
    QColor suggestionText;
    QColor suggestionBorder;
    int touchTarget = 0;
};

LoginLook makeLoginLook(const ThemeData &theme);
inline const LoginLook &loginLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeLoginLook);
}
// Set on the sign-in screen itself.
QString loginStyle(const ThemeData &theme);

} // namespace tarvik
