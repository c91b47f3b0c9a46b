/*
 * Builds the rules for fields, sheets and dialogs as one string from a ThemeData, with no side
 * effects. Each group starts with a general rule; narrower ones, picked by a property such as
 * state, kind or look, then override single values and leave the rest in force. Some colours go in
 * as qproperty values, which set Qt properties on the widget rather than style it directly. Qt
 * matches rules and sets those properties when it polishes a widget, so a property changed later
 * shows only after a repolish.
 */
#include "theme/styles_sheets.h"

#include "theme/theme.h"

namespace tarvik {

QString sheetsStyles(const ThemeData &t)
{
    // Chained arg calls fill the lowest mark still open, so their order must follow the numbers in
    // the text. A literal without marks takes no arg call.
    QString s;
    // Fields: the box paints its outline from these colours.
    s += QStringLiteral("QFrame#inputBox { qproperty-fillColor: %1; qproperty-borderColor: %2; "
                        "qproperty-invalidColor: %3; qproperty-focusColor: %4; "
                        "qproperty-disabledColor: %5; qproperty-errorColor: %6; }\n")
                 .arg(cssColour(t.inputFill), cssColour(t.inputBorder), cssColour(t.inputInvalid),
                      cssColour(t.primary), cssColour(t.inputDisabled), cssColour(t.error));
    // A minimum only: the box may still grow with its content.
    s += QStringLiteral("QFrame#inputBox { min-height: %1px; }\n").arg(t.touchTarget);
    // The extra property test ranks this above the plain inputBox rule, so only the border colour
    // changes and the other five colours stay.
    s += QStringLiteral("QFrame#inputBox[look=\"area\"] { qproperty-borderColor: %1; }\n")
                 .arg(cssColour(t.inputAreaBorder));
    // Alpha 0 makes the fill fully clear; the outline colours still come from the rules above.
    s += QStringLiteral("QFrame#inputBox[fill=\"none\"] { qproperty-fillColor: rgba(0, 0, 0, 0); "
                        "}\n");
    s += QStringLiteral("QPlainTextEdit#inputEditor { background: transparent; border: none; "
                        "color: %1; font-size: %2px; }\n")
                 .arg(cssColour(t.inputText))
                 .arg(t.inputFontSize);
    // Tests the state property, not Qt's :disabled, so calling setEnabled(false) does not by
    // itself bring this colour.
    s += QStringLiteral("QPlainTextEdit#inputEditor[state=\"disabled\"] { color: %1; }\n")
                 .arg(cssColour(t.inputDisabled));
    // The leading QWidget is there for rank: one name and two types equal QWidget#page QLabel in
    // styleSheetOf. On a tie the later rule wins, so this text has to come after the page's. With
    // QLabel#inputSuffixText alone the page colour would win wherever it stands.
    s += QStringLiteral("QWidget QLabel#inputSuffixText { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(t.inputText))
                 .arg(t.inputFontSize);
    s += QStringLiteral("QWidget QLabel#inputLabel { color: %1; font-weight: 600; }\n")
                 .arg(cssColour(t.inputLabel));
    // Sets the weight alone, so a label that is both bold and invalid takes this weight and the
    // invalid colour.
    s += QStringLiteral("QWidget QLabel#inputLabel[weight=\"bold\"] { font-weight: 700; }\n");
    s += QStringLiteral("QWidget QLabel#inputLabel[state=\"invalid\"] { color: %1; }\n")
                 .arg(cssColour(t.inputInvalid));
    // Ranks the same as the invalid rule, but state holds one value at a time, so the two never
    // meet on a label.
    s += QStringLiteral("QWidget QLabel#inputLabel[state=\"disabled\"] { color: %1; }\n")
                 .arg(cssColour(t.inputDisabled));
    // The padding reads top, sides, bottom: 4px above, the field's own inset left and right to
    // line up with its text, none below.
    s += QStringLiteral(
                 "QWidget QLabel#inputError { color: %1; font-size: 12px; padding: 4px %2px 0; }\n")
                 .arg(cssColour(t.error))
                 .arg(t.inputPadding);
    // The default for a glyph with no kind, or with one that has no rule; the two rules after it
    // replace it for accent and text.
    s += QStringLiteral("QWidget#kitGlyph { qproperty-glyphColor: %1; }\n")
                 .arg(cssColour(t.inputDisabled));
    s += QStringLiteral("QWidget#kitGlyph[kind=\"accent\"] { qproperty-glyphColor: %1; }\n")
                 .arg(cssColour(t.primary));
    s += QStringLiteral("QWidget#kitGlyph[kind=\"text\"] { qproperty-glyphColor: %1; }\n")
                 .arg(cssColour(t.inputText));
    s += QStringLiteral("QWidget QLabel#multipleItem { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(t.inputText))
                 .arg(t.multipleInputItemFontSize);
    s += QStringLiteral("QScrollArea#multipleItems, QWidget#multipleItemsRow "
                        "{ background: transparent; border: none; }\n");

    // The bottom sheet over its barrier.
    s += QStringLiteral("QWidget#sheetBarrier { background: %1; }\n")
                 .arg(cssColour(t.sheetBarrier));
    // Only the top corners are rounded, both from the one %2 value; the bottom ones stay square.
    s += QStringLiteral("QFrame#sheetPanel { background: %1; border-top-left-radius: %2px; "
                        "border-top-right-radius: %2px; }\n")
                 .arg(cssColour(t.sheetBackground))
                 .arg(t.sheetRadius);
    s += QStringLiteral("QFrame#sheetPanel QLabel { color: %1; }\n").arg(cssColour(t.onSurface));
    // Half the height as radius gives the handle round ends. The division is on whole numbers if
    // the height is an int, so 5 would give 2.
    s += QStringLiteral("QFrame#sheetHandle { background: %1; border-radius: %2px; }\n")
                 .arg(cssColour(t.sheetHandle))
                 .arg(t.sheetHandleHeight / 2);

    // Titled dialogs and their buttons.
    s += QStringLiteral("QFrame#dialogCard[kind=\"confirm\"], QFrame#dialogCard[kind=\"action\"] "
                        "{ border-radius: %1px; }\n")
                 .arg(t.titledDialogRadius);
    s += QStringLiteral("QFrame#dialogCard QLabel#titledDialogTitle { color: %1; "
                        "font-weight: 700; font-size: 16px; }\n")
                 .arg(cssColour(t.dialogHeading));
    // Replaces the heading colour for action dialogs only; weight and size still come from the
    // rule above, and confirm dialogs keep dialogHeading.
    s += QStringLiteral(
                 "QFrame#dialogCard[kind=\"action\"] QLabel#titledDialogTitle { color: %1; }\n")
                 .arg(cssColour(t.onSurface));
    // The date picker's month bar: the brand colour, and arrows and menus a finger can hit.
    s += QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }\n"
                        "QCalendarWidget QToolButton { color: %2; background: transparent; "
                        "border: none; min-width: %3px; min-height: %3px; }\n")
                 .arg(cssColour(t.primary), cssColour(t.onPrimary))
                 .arg(t.touchTarget);
    // A radius of half the side turns the square button into a circle: a size of 30 gives a radius
    // of 15.
    s += QStringLiteral("QToolButton#dialogClose[kind=\"titled\"] { font-size: 22px; "
                        "min-width: %1px; min-height: %1px; border-radius: %2px; }\n")
                 .arg(t.dialogCloseSize)
                 .arg(t.dialogCloseSize / 2);
    // Changes the fill alone; the round shape while pressed comes from the rule before.
    s += QStringLiteral("QToolButton#dialogClose[kind=\"titled\"]:pressed { background: %1; }\n")
                 .arg(cssColour(t.sheetHandle));
    // Pickers' calendars keep the field colours.
    s += QStringLiteral("QFrame#dialogCard QCalendarWidget QAbstractItemView { background: %1; "
                        "color: %2; selection-background-color: %3; selection-color: %4; }\n")
                 .arg(cssColour(t.inputFill), cssColour(t.inputText), cssColour(t.primary),
                      cssColour(t.onPrimary));
    // The first arg call takes the three colours for %1 to %3; the two after it fill %4 with the
    // radius and %5 with the padding. Swapping those two would still compile and exchange the
    // values.
    s += QStringLiteral("QFrame#dialogCard QTimeEdit#timePickerEdit { background: %1; color: %2; "
                        "border: 1px solid %3; border-radius: %4px; padding: %5px; "
                        "font-size: 32px; }\n")
                 .arg(cssColour(t.inputFill), cssColour(t.inputText), cssColour(t.inputBorder))
                 .arg(t.inputRadius)
                 .arg(t.inputPadding);
    return s;
}

} // namespace tarvik
