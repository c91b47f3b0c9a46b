#pragma once

// The look of the choice, equipment-state and device inputs of a reading, computed from the
// theme's tokens, and the style fragment each of them sets on itself.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct PickLook
{
    int titleGap = 0; // the title to the history control
    int rowGap = 0; // between the title line and the rows, the lines of a device input
    int stateTop = 0; // above the state box
    int stateBoxPadding = 0;
    int stateBoxRadius = 0;
    int stateGlyph = 0; // the tick of the state box
    int stateLabelSize = 0;
    int stateGap = 0; // glyph to label
    int arrowGap = 0; // label to the arrow
    int sheetRadius = 0;
    int sheetTitleSize = 0;
    int sheetRowPaddingH = 0;
    int sheetRowPaddingV = 0;
    int sheetIcon = 0;
    int sheetIconGap = 0;
    int sheetLabelSize = 0;
    int sheetCloseSize = 0;
    int barcodeWidth = 0;
    int barcodeHeight = 0;
    int successMark = 0; // the bar code's match mark
    int failMark = 0; // the bar code's mismatch mark
    int nfcMark = 0;
    int nfcButtonHeight = 0;
    int nfcButtonRadius = 0;
    int nfcIcon = 0;
    int nfcIconGap = 0;
    int placeIcon = 0;
    int touchTarget = 0;

    QColor title;
    QColor hint; // the red line of a state that cannot be set here, the missing NFC
    QColor stateEmptyFill;
    QColor stateEmptyBorder;
    QColor onState;
    QColor onEmptyState;
    QColor statePlaceholder; // the box's text while no state is chosen
    QColor sheetFill;
    QColor sheetText;
    QColor sheetClose;
    QColor divider;
    QColor match; // a value that is the expected one
    QColor mismatch;
    QColor nfcBorder;
    QColor nfcText;
    QColor disabled;
    QColor barcodeInk;
};

PickLook makePickLook(const ThemeData &theme);
inline const PickLook &pickLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makePickLook);
}
QString pickStyle(const ThemeData &theme);

} // namespace tarvik
