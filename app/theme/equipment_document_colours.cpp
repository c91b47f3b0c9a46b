/*
 * Builds the picker's light and dark colour tables once each and returns the one that matches the
 * theme's dark flag.
 */
#include "theme/equipment_document_colours.h"

namespace tarvik {

namespace {

EquipmentDocumentColours lightDocuments()
{
    EquipmentDocumentColours c;
    c.button = QColor(0x7C, 0x46, 0xA4);
    c.onButton = QColor(Qt::white);
    c.disabledButton = QColor(0x75, 0x75, 0x75);
    c.rowIcon = QColor(0x75, 0x75, 0x75);
    c.rowText = QColor(0x1B, 0x1B, 0x1B);
    c.divider = QColor(0xE0, 0xE0, 0xE0);
    return c;
}

EquipmentDocumentColours darkDocuments()
{
    // Starts from the light table, so the button and its glyph stay the same; a colour added there
    // also reaches dark unless replaced here.
    EquipmentDocumentColours c = lightDocuments();
    c.disabledButton = QColor(0x61, 0x61, 0x61);
    c.rowIcon = QColor(0xBD, 0xBD, 0xBD);
    c.rowText = QColor(0xE8, 0xEA, 0xED);
    c.divider = QColor(0x3C, 0x40, 0x43);
    return c;
}

} // namespace

const EquipmentDocumentColours &equipmentDocumentColours(const ThemeData &theme)
{
    static const EquipmentDocumentColours lightColours = lightDocuments();
    static const EquipmentDocumentColours darkColours = darkDocuments();
    return theme.dark ? darkColours : lightColours;
}

} // namespace tarvik
