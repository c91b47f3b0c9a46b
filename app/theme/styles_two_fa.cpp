/*
 * Builds the second-factor rules as one string from a ThemeData, keeping no state. Label rules
 * that set a colour carry the QWidget#page prefix to outrank the page's own label colour. The code
 * field and the two buttons also receive colours through qproperty, so their widget classes must
 * declare properties of exactly these names.
 */
#include "theme/styles_two_fa.h"

#include "theme/theme.h"

namespace tarvik {

QString twoFaStyles(const ThemeData &t)
{
    QString s;
    s += QStringLiteral("QWidget#twoFaPage, QWidget#twoFaContent { background: transparent; }\n");
    s += QStringLiteral("QScrollArea#twoFaScroll { background: transparent; }\n");
    s += QStringLiteral("QWidget#page QLabel#twoFaPrompt { font-size: %1px; }\n")
                 .arg(t.twoFaPromptSize);
    s += QStringLiteral("QWidget#page QLabel#twoFaPhonePrompt { font-size: %1px; }\n")
                 .arg(t.twoFaPhonePromptSize);
    // The field's own text and selection are made transparent, so the typed characters do not show
    // through the normal line-edit drawing; the visible colours are handed over in the four cell
    // properties.
    s += QStringLiteral("QLineEdit#twoFaCode { background: transparent; border: none; "
                        "color: transparent; selection-background-color: transparent; "
                        "qproperty-cellFill: %1; qproperty-cellBorder: %2; "
                        "qproperty-cellActive: %3; qproperty-cellText: %4; }\n")
                 .arg(cssColour(t.twoFaCellFill), cssColour(t.twoFaCellBorder),
                      cssColour(t.primary), cssColour(t.twoFaCellText));
    // The message shares its font size with the option labels, so changing twoFaOptionSize moves
    // both.
    s += QStringLiteral("QWidget#page QLabel#twoFaError { background: %1; color: %2; "
                        "border-radius: %3px; padding: %4px; font-size: %5px; }\n")
                 .arg(cssColour(t.twoFaErrorFill), cssColour(t.twoFaErrorText))
                 .arg(t.twoFaErrorRadius)
                 .arg(t.twoFaErrorPadding)
                 .arg(t.twoFaOptionSize);
    s += QStringLiteral("QWidget#page QLabel#optionLabel { font-size: %1px; }\n")
                 .arg(t.twoFaOptionSize);
    s += QStringLiteral("QWidget#page QLabel[kind=\"twoFaLink\"] { min-height: %1px; }\n")
                 .arg(t.touchTarget);
    // Same selector as the rule above; the two set different properties, so both apply and the
    // link keeps its touch height.
    s += QStringLiteral("QWidget#page QLabel[kind=\"twoFaLink\"] { color: %1; font-size: %2px; "
                        "text-decoration: underline; }\n")
                 .arg(cssColour(t.twoFaLink))
                 .arg(t.twoFaLinkSize);
    // %2 is used twice and filled once, which keeps the border and the colour property the same.
    // Only that colour differs between this button and the submit one.
    s += QStringLiteral("QPushButton#twoFaCancel { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; padding: 0; qproperty-colour: %2; }\n")
                 .arg(cssColour(t.outlineButtonFill), cssColour(t.twoFaCancel))
                 .arg(t.outlineButtonRadius);
    s += QStringLiteral("QPushButton#twoFaSubmit { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; padding: 0; qproperty-colour: %2; }\n")
                 .arg(cssColour(t.outlineButtonFill), cssColour(t.twoFaValid))
                 .arg(t.outlineButtonRadius);
    return s;
}

} // namespace tarvik
