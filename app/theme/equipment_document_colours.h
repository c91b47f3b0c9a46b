#pragma once

// The colours of the equipment-document picker: its round button and the sheet's rows, for the
// light and the dark tables.

#include "theme/theme.h"

#include <QColor>

namespace tarvik {

struct EquipmentDocumentColours
{
    QColor button; // the round button
    QColor onButton; // its glyph
    QColor disabledButton;
    QColor rowIcon; // the type glyph and the check mark of a row
    QColor rowText;
    QColor divider;
};

const EquipmentDocumentColours &equipmentDocumentColours(const ThemeData &theme);

} // namespace tarvik
