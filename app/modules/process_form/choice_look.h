#pragma once

// The look of the choice, group, picker and workflow button elements, computed from the theme's
// tokens; its style fragment goes on each of these views.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct ChoiceLook
{
    int optionGap = 0; // between options of a row and between rows
    int labelGap = 0; // under the label
    int labelFontSize = 0;
    int groupItemGap = 0;
    int groupIndentTop = 0; // a group at the top of the step
    int groupIndentStep = 0; // per level below
    int nestedInset = 0; // around an option's nested form
    int buttonHeight = 0;
    int buttonFontSize = 0;
    int iconTop = 0; // the sequencing mark over its button
    int iconEnd = 0;
    int iconSize = 0;
    int requiredTop = 0;

    QColor label;
    QColor labelInvalid;
    QColor buttonFill;
    QColor onButton;
    QColor icon;
};

ChoiceLook makeChoiceLook(const ThemeData &theme);
inline const ChoiceLook &choiceLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeChoiceLook);
}
QString choiceStyle(const ThemeData &theme);

} // namespace tarvik
