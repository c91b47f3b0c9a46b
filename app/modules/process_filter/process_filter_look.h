#pragma once

// The look of the filter button, the filter and value sheets and the process picker's list.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct ProcessFilterLook
{
    int buttonSize = 0;
    int iconSize = 0;
    int rowHeight = 0;
    int rowPaddingH = 0;
    int rowRadius = 0;
    int rowFontSize = 0;
    int sheetMinPercent = 0; // of the window's height
    int sheetMaxPercent = 0;
    int pickerPercent = 0; // the process picker's panel
    int gap = 0;

    QColor active; // the button while a saved filter is on
    QColor inactive;
    QColor rowText;
    QColor chosenFill;
    QColor onChosen;
    QColor check;
    QColor divider;
};

ProcessFilterLook makeProcessFilterLook(const ThemeData &theme);
inline const ProcessFilterLook &processFilterLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeProcessFilterLook);
}
// Set on the sheets' contents and on the filter button.
QString processFilterStyle(const ThemeData &theme);

} // namespace tarvik
