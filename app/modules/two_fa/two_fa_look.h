#pragma once

// The second-factor screens' look (the code, the phone number and the authenticator screens),
// computed from the theme's tokens: sizes, colours and the fragment each screen sets on itself.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct TwoFaLook
{
    int margin = 0;
    int gap = 0;
    int logoWidth = 0;
    int logoHeight = 0;
    int promptSize = 0;
    int phonePromptSize = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int cellGap = 0;
    int cellRadius = 0;
    int cellFontSize = 0;
    qreal cellBorderWidth = 0;
    qreal cellActiveBorderWidth = 0; // the cell the next digit goes in
    int errorRadius = 0;
    int errorPadding = 0;
    int optionSize = 0; // the option rows' labels
    int optionGap = 0; // box to label
    int optionRowGap = 0;
    int linkSize = 0;
    int footerGap = 0;
    int phoneButtonWidth = 0;
    int phoneButtonHeight = 0;
    int buttonRadius = 0;
    int touchTarget = 0;

    QColor cancel; // the outlined cancel button
    QColor valid; // the outlined validate button
    QColor buttonFill;
    QColor errorFill;
    QColor errorText;
    QColor cellFill;
    QColor cellBorder;
    QColor cellActive;
    QColor cellText;
    QColor link;
};

TwoFaLook makeTwoFaLook(const ThemeData &theme);
inline const TwoFaLook &twoFaLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeTwoFaLook);
}
// Set on each second-factor screen itself.
QString twoFaStyle(const ThemeData &theme);

} // namespace tarvik
