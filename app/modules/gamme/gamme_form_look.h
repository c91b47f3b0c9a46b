#pragma once

// The look of the routine element of process forms: its title, table, cells, pointing marks,
// new-row line, import sheet and concerned-equipment table, from the theme's tokens.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct GammeFormLook
{
    int rowHeight = 0; // a table line, at least
    int touchTarget = 0;
    int gap = 0;
    int margin = 0;
    int fontSize = 0;
    int titleSize = 0;
    int markSize = 0; // the pointing mark and the add glyph
    int progressHeight = 0; // the box shown while the columns load
    int stateFieldWidth = 0;

    QColor text;
    QColor heading; // the column headers
    QColor titleValid;
    QColor titleInvalid;
    QColor line;
    QColor fill;
    QColor markPointable;
    QColor markWaiting;
    QColor addReady;
    QColor addWaiting;
    QColor fieldText;
    QColor fieldEmpty;
    QColor stopPoint;
};

GammeFormLook makeGammeFormLook(const ThemeData &theme);
inline const GammeFormLook &gammeFormLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeGammeFormLook);
}
// Set on the routine element's root.
QString gammeFormStyle(const ThemeData &theme);
// Where a routine cell's text starts: at the right in a right-to-left language, whatever the
// script of the text itself (a Latin operation name in an Arabic table would otherwise start at
// the far side of its column, off screen at phone width).
Qt::Alignment gammeTextStart();

} // namespace tarvik
