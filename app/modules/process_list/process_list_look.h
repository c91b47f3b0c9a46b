#pragma once

// The process list screen's look, computed from the theme's tokens.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct ProcessListLook
{
    int cardHeight = 0; // one card's row
    int cardPadding = 0; // above and below a card's row
    int sideInset = 0; // a card's side inset, and the step of the tree's indent of a card's tag
    int tagWidth = 0;
    int tagHeight = 0;
    int tagRadius = 0;
    int tagGap = 0;
    int cellGap = 0; // before a text cell
    int wideCellGap = 0; // before an icon cell or the last cell
    int cardFontSize = 0;
    int tableFontSize = 0;
    int tableRowHeight = 0;
    int tableLevelIndent = 0; // per tree level
    int barWidth = 0; // the colour bar closing a table row
    int barHeight = 0;
    int headerGap = 0;
    int createGlyphSize = 0;
    int iconMinSize = 0;
    int pdfGlyphSize = 0;
    int touchTarget = 0;
    int retryWidth = 0;

    QColor text;
    QColor heading;
    QColor divider;
    QColor cardFill;
    QColor selectedFill;
    QColor errorText;
};

ProcessListLook makeProcessListLook(const ThemeData &theme);
inline const ProcessListLook &processListLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeProcessListLook);
}
// Set on the process list screen itself.
QString processListStyle(const ThemeData &theme);

} // namespace tarvik
