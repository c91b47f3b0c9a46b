#pragma once

// The routine type editor's look, computed from the theme's tokens.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct GammeLook
{
    int margin = 0;
    int gap = 0;
    int rowHeight = 0; // a table row, at least
    int lineHeight = 0; // a line of the routine type list
    int touchTarget = 0;
    int titleSize = 0;
    int fontSize = 0;

    QColor text;
    QColor heading;
    QColor divider;
    QColor fill;
    QColor validMark;
    QColor pendingMark;
    QColor inputFill;
    QColor inputText;
    QColor placeholder;
};

GammeLook makeGammeLook(const ThemeData &theme);
inline const GammeLook &gammeLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeGammeLook);
}
QString gammeStyle(const ThemeData &theme);

} // namespace tarvik
