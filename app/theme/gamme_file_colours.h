#pragma once

// The colours of the routine's attachments and row pictures, for the light and the dark
// tables.

#include "theme/theme.h"

#include <QColor>

namespace tarvik {

struct GammeFileColours
{
    QColor pictureButton; // the round gallery button
    QColor documentButton; // the round PDF button
    QColor onButton; // glyphs on both
    QColor disabledButton;
    QColor itemIcon; // annotate and delete beside an attachment
    QColor itemText;
    QColor card;
    QColor deleteBox; // behind the delete glyph over a picked picture
    QColor onDeleteBox;
};

const GammeFileColours &gammeFileColours(const ThemeData &theme);

} // namespace tarvik
