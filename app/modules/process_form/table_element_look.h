#pragma once

// The look of the table element, in both its layouts, computed from the theme's tokens; its
// style fragment goes on the element's view.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct TableElementLook
{
    int columnMinWidth = 0;
    int columnMaxWidth = 0;
    int rowMaxHeight = 0;
    int cellPadding = 0;
    int headerFontSize = 0;
    int labelFontSize = 0;
    int cardRadius = 0;
    int cardPadding = 0;
    int cardGap = 0; // between the cards
    int lineGap = 0; // above and below a card's line
    int inputGap = 0; // around an input of the forms
    int formInset = 0; // at the sides of an edit form
    int sectionGap = 0; // under the label, above the button
    int addButtonWidth = 0;
    int addButtonHeight = 0;
    int addIconSize = 0;
    int actionWidth = 0;
    int actionGlyphSize = 0; // the edit and delete glyphs of a grid row
    int rowFontSize = 0; // the texts of the grid's stored rows

    QColor header;
    QColor headerInvalid;
    QColor label;
    QColor labelInvalid;
    QColor text;
    QColor line;
    QColor card;
    QColor deleteFill;
    QColor editFill;
    QColor onAction;
    QColor actionGlyph;
    QColor deleteGlyph;
    QColor addIcon;
    QColor busyVeil;
};

TableElementLook makeTableElementLook(const ThemeData &theme);
inline const TableElementLook &tableElementLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeTableElementLook);
}
QString tableElementStyle(const ThemeData &theme);

} // namespace tarvik
