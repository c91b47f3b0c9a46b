/*
 * Computes the measures and colours of the choice, equipment-state and device inputs, and a style
 * sheet for their titles, hints and sheet parts. A few gaps and the touch target follow the theme,
 * while the other sizes are fixed pixels that stay the same in each theme. The sheet takes its
 * values from the look, except the title size, which it shares with the general survey look.
 */
#include "components/survey/pick_look.h"

#include "components/survey/survey_look.h"
#include "theme/survey_colours.h"

namespace tarvik {

PickLook makePickLook(const ThemeData &t)
{
    const SurveyColours c = surveyColours(t);
    PickLook l;
    l.titleGap = t.spaceS;
    l.rowGap = t.spaceS;
    l.stateTop = 16;
    l.stateBoxPadding = 20;
    l.stateBoxRadius = 10;
    l.stateGlyph = 22;
    l.stateLabelSize = 16;
    l.stateGap = 10;
    l.arrowGap = 8;
    l.sheetRadius = 10;
    l.sheetTitleSize = 17;
    l.sheetRowPaddingH = 20;
    l.sheetRowPaddingV = 16;
    l.sheetIcon = 28;
    l.sheetIconGap = 16;
    l.sheetLabelSize = 17;
    l.sheetCloseSize = 24;
    l.barcodeWidth = 45;
    l.barcodeHeight = 32;
    l.successMark = 16;
    l.failMark = 18;
    l.nfcMark = 30;
    l.nfcButtonHeight = 50;
    l.nfcButtonRadius = 8;
    l.nfcIcon = 18;
    l.nfcIconGap = 4;
    l.placeIcon = 20;
    l.touchTarget = t.touchTarget;

    l.title = t.textStrong;
    // The theme's red of error texts: readable on the plain frame in both tables.
    l.hint = t.negative;
    // An empty state has its own fill, border and text colours, so it can be told from a chosen
    // one.
    l.stateEmptyFill = c.stateEmptyFill;
    l.stateEmptyBorder = c.stateEmptyBorder;
    l.onState = c.onState;
    l.onEmptyState = t.textStrong;
    l.statePlaceholder = t.placeholder;
    l.sheetFill = t.sheetBackground;
    l.sheetText = c.sheetText;
    l.sheetClose = t.iconMuted;
    l.divider = t.line;
    l.match = c.match;
    l.mismatch = c.mismatch;
    l.nfcBorder = c.nfcBorder;
    l.nfcText = t.textStrong;
    l.disabled = t.markDisabled;
    l.barcodeInk = t.textStrong;
    return l;
}

QString pickStyle(const ThemeData &theme)
{
    const PickLook &l = pickLook(theme);
    // Two kinds of selector: "kind" is a dynamic property, "#pickSheet" and "#pickDivider" are
    // object names. A widget whose property changes after it was styled needs a new polish to
    // follow. Here %4, the sheet title size, gives "font-size: 17px", while %7 stands early in the
    // text but is the last argument.
    return QStringLiteral("QLabel[kind=\"surveyTitle\"] { color: %1; font-size: %7px;"
                          " font-weight: 600; }"
                          "QLabel[kind=\"surveyHint\"] { color: %2; font-weight: 600; }"
                          "QLabel[kind=\"sheetTitle\"] { color: %3; font-size: %4px;"
                          " font-weight: 600; }"
                          "QWidget#pickSheet { background: %5; }"
                          "QFrame#pickDivider { background: %6; border: none; }")
            .arg(cssColour(l.title), cssColour(l.hint), cssColour(l.sheetText),
                 QString::number(l.sheetTitleSize), cssColour(l.sheetFill), cssColour(l.divider),
                 QString::number(surveyLook(theme).titleSize));
}

} // namespace tarvik
