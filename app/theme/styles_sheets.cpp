#include "theme/styles_sheets.h"

#include "theme/theme.h"

namespace tarvik {

namespace {

QString css(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
}

} // namespace

QString sheetsStyles(const ThemeData &t)
{
    QString s;
    // Fields: the box paints its outline from these colours.
    s += QStringLiteral("QFrame#inputBox { qproperty-fillColor: %1; qproperty-borderColor: %2; "
                        "qproperty-invalidColor: %3; qproperty-focusColor: %4; "
                        "qproperty-disabledColor: %5; qproperty-errorColor: %6; }\n")
                 .arg(css(t.inputFill), css(t.inputBorder), css(t.inputInvalid), css(t.primary),
                      css(t.inputDisabled), css(t.error));
    s += QStringLiteral("QFrame#inputBox[look=\"area\"] { qproperty-borderColor: %1; }\n")
                 .arg(css(t.inputAreaBorder));
    s += QStringLiteral("QFrame#inputBox[fill=\"none\"] { qproperty-fillColor: rgba(0, 0, 0, 0); "
                        "}\n");
    s += QStringLiteral("QPlainTextEdit#inputEditor { background: transparent; border: none; "
                        "color: %1; font-size: %2px; }\n")
                 .arg(css(t.inputText))
                 .arg(t.inputFontSize);
    s += QStringLiteral("QPlainTextEdit#inputEditor[state=\"disabled\"] { color: %1; }\n")
                 .arg(css(t.inputDisabled));
    s += QStringLiteral("QWidget QLabel#inputSuffixText { color: %1; font-size: %2px; }\n")
                 .arg(css(t.inputText))
                 .arg(t.inputFontSize);
    s += QStringLiteral("QWidget QLabel#inputLabel { color: %1; font-weight: 600; }\n")
                 .arg(css(t.inputLabel));
    s += QStringLiteral("QWidget QLabel#inputLabel[weight=\"bold\"] { font-weight: 700; }\n");
    s += QStringLiteral("QWidget QLabel#inputLabel[state=\"invalid\"] { color: %1; }\n")
                 .arg(css(t.inputInvalid));
    s += QStringLiteral("QWidget QLabel#inputLabel[state=\"disabled\"] { color: %1; }\n")
                 .arg(css(t.inputDisabled));
    s += QStringLiteral(
                 "QWidget QLabel#inputError { color: %1; font-size: 12px; padding: 4px %2px 0; }\n")
                 .arg(css(t.error))
                 .arg(t.inputPadding);
    s += QStringLiteral("QWidget#kitGlyph { qproperty-glyphColor: %1; }\n")
                 .arg(css(t.inputDisabled));
    s += QStringLiteral("QWidget#kitGlyph[kind=\"accent\"] { qproperty-glyphColor: %1; }\n")
                 .arg(css(t.primary));
    s += QStringLiteral("QWidget#kitGlyph[kind=\"text\"] { qproperty-glyphColor: %1; }\n")
                 .arg(css(t.inputText));
    s += QStringLiteral("QWidget QLabel#multipleItem { color: %1; font-size: %2px; }\n")
                 .arg(css(t.inputText))
                 .arg(t.multipleInputItemFontSize);
    s += QStringLiteral("QScrollArea#multipleItems, QWidget#multipleItemsRow "
                        "{ background: transparent; border: none; }\n");

    // The bottom sheet over its barrier.
    s += QStringLiteral("QWidget#sheetBarrier { background: %1; }\n").arg(css(t.sheetBarrier));
    s += QStringLiteral("QFrame#sheetPanel { background: %1; border-top-left-radius: %2px; "
                        "border-top-right-radius: %2px; }\n")
                 .arg(css(t.sheetBackground))
                 .arg(t.sheetRadius);
    s += QStringLiteral("QFrame#sheetPanel QLabel { color: %1; }\n").arg(css(t.onSurface));
    s += QStringLiteral("QFrame#sheetHandle { background: %1; border-radius: %2px; }\n")
                 .arg(css(t.sheetHandle))
                 .arg(t.sheetHandleHeight / 2);

    // Titled dialogs and their buttons.
    s += QStringLiteral("QFrame#dialogCard[kind=\"confirm\"], QFrame#dialogCard[kind=\"action\"] "
                        "{ border-radius: %1px; }\n")
                 .arg(t.titledDialogRadius);
    s += QStringLiteral("QFrame#dialogCard QLabel#titledDialogTitle { color: %1; "
                        "font-weight: 700; font-size: 16px; }\n")
                 .arg(css(t.dialogHeading));
    s += QStringLiteral(
                 "QFrame#dialogCard[kind=\"action\"] QLabel#titledDialogTitle { color: %1; }\n")
                 .arg(css(t.onSurface));
    s += QStringLiteral("QToolButton#dialogClose[kind=\"titled\"] { font-size: 22px; "
                        "min-width: %1px; min-height: %1px; border-radius: %2px; }\n")
                 .arg(t.dialogCloseSize)
                 .arg(t.dialogCloseSize / 2);
    s += QStringLiteral("QToolButton#dialogClose[kind=\"titled\"]:pressed { background: %1; }\n")
                 .arg(css(t.sheetHandle));
    // Pickers' calendars keep the field colours.
    s += QStringLiteral("QFrame#dialogCard QCalendarWidget QAbstractItemView { background: %1; "
                        "color: %2; selection-background-color: %3; selection-color: %4; }\n")
                 .arg(css(t.inputFill), css(t.inputText), css(t.primary), css(t.onPrimary));
    s += QStringLiteral("QFrame#dialogCard QTimeEdit#timePickerEdit { background: %1; color: %2; "
                        "border: 1px solid %3; border-radius: %4px; padding: %5px; "
                        "font-size: 32px; }\n")
                 .arg(css(t.inputFill), css(t.inputText), css(t.inputBorder))
                 .arg(t.inputRadius)
                 .arg(t.inputPadding);
    return s;
}

} // namespace tarvik
