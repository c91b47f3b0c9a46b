/*
 * Turns the theme's tokens into the sizes and colours of the second-factor screens, then into a
 * style sheet fragment. makeTwoFaLook fills the struct; twoFaStyle gets it through twoFaLook and
 * writes it into rules keyed on object names and the kind property. The widgets also read the
 * struct directly for what they lay out or paint themselves, so a name or kind changed here must
 * change in the widgets too.
 */
#include "modules/two_fa/two_fa_look.h"

#include "components/kit_look.h"

namespace tarvik {

TwoFaLook makeTwoFaLook(const ThemeData &t)
{
    TwoFaLook l;
    l.margin = t.spaceL;
    l.gap = t.spaceM;
    // Plain numbers stay the same under every theme; values taken from t change with it.
    l.logoWidth = 200;
    l.logoHeight = 140;
    l.promptSize = t.fontL;
    l.phonePromptSize = t.fontMl;
    l.cellWidth = 44;
    l.cellHeight = 52;
    l.cellGap = t.spaceXs;
    l.cellRadius = 6;
    l.cellFontSize = t.font3xl;
    l.cellBorderWidth = 1.0;
    l.cellActiveBorderWidth = 2.0;
    l.errorRadius = t.radiusS;
    l.errorPadding = t.spaceS;
    l.optionSize = t.fontM;
    l.optionGap = t.space2xs;
    l.optionRowGap = 6;
    l.linkSize = t.fontM;
    l.footerGap = t.spaceS;
    l.phoneButtonWidth = 150;
    l.phoneButtonHeight = t.touchTarget;
    // The kit's outlined button, in the colours of the two actions.
    l.buttonRadius = kitLook(t).outlineButtonRadius;
    l.touchTarget = t.touchTarget;
    l.cancel = t.negative;
    l.valid = t.positive;
    l.buttonFill = t.outlineButtonFill;
    l.errorFill = t.negativeFill;
    l.errorText = t.negative;
    l.cellFill = t.surface;
    l.cellBorder = t.line;
    l.cellActive = t.primary;
    l.cellText = t.textStrong;
    l.link = t.accentText;
    return l;
}

QString twoFaStyle(const ThemeData &theme)
{
    const TwoFaLook &l = twoFaLook(theme);
    QString s;
    s += QStringLiteral("QWidget#twoFaPage, QWidget#twoFaContent { background: transparent; }\n");
    s += QStringLiteral("QScrollArea#twoFaScroll { background: transparent; }\n");
    s += QStringLiteral("QWidget#page QLabel#twoFaPrompt { font-size: %1px; }\n").arg(l.promptSize);
    s += QStringLiteral("QWidget#page QLabel#twoFaPhonePrompt { font-size: %1px; }\n")
                 .arg(l.phonePromptSize);
    // OtpInput paints the cells and digits itself, so the line edit's own background, frame, text
    // and selection are made invisible here; the colours it paints with come in through the
    // qproperty entries.
    s += QStringLiteral("QLineEdit#twoFaCode { background: transparent; border: none; "
                        "color: transparent; selection-background-color: transparent; "
                        "qproperty-cellFill: %1; qproperty-cellBorder: %2; "
                        "qproperty-cellActive: %3; qproperty-cellText: %4; }\n")
                 .arg(cssColour(l.cellFill), cssColour(l.cellBorder), cssColour(l.cellActive),
                      cssColour(l.cellText));
    // The two-argument arg fills %1 and %2 in one go; each later arg fills the lowest number left,
    // so radius, padding and font size land in %3, %4 and %5. Reordering the calls would swap
    // them.
    s += QStringLiteral("QWidget#page QLabel#twoFaError { background: %1; color: %2; "
                        "border-radius: %3px; padding: %4px; font-size: %5px; }\n")
                 .arg(cssColour(l.errorFill), cssColour(l.errorText))
                 .arg(l.errorRadius)
                 .arg(l.errorPadding)
                 .arg(l.optionSize);
    s += QStringLiteral("QWidget#page QLabel#optionLabel { font-size: %1px; }\n").arg(l.optionSize);
    s += QStringLiteral("QWidget#page QLabel[kind=\"twoFaLink\"] { min-height: %1px; }\n")
                 .arg(l.touchTarget);
    s += QStringLiteral("QWidget#page QLabel[kind=\"twoFaLink\"] { color: %1; font-size: %2px; "
                        "text-decoration: underline; }\n")
                 .arg(cssColour(l.link))
                 .arg(l.linkSize);
    // %2 stands twice, so the border and the button's colour property get the same colour from one
    // argument.
    s += QStringLiteral("QPushButton[kind=\"twoFaCancel\"] { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; padding: 0; qproperty-colour: %2; }\n")
                 .arg(cssColour(l.buttonFill), cssColour(l.cancel))
                 .arg(l.buttonRadius);
    s += QStringLiteral("QPushButton[kind=\"twoFaSubmit\"] { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; padding: 0; qproperty-colour: %2; }\n")
                 .arg(cssColour(l.buttonFill), cssColour(l.valid))
                 .arg(l.buttonRadius);
    return s;
}

} // namespace tarvik
