/*
 * Fills style-sheet rules with the colours and sizes of one ThemeData and returns them as a single
 * string. Nothing is applied and no state is kept, so a change of theme needs a new call. Label
 * rules that set a colour start with QWidget#page: styleSheetOf colours QWidget#page QLabel, and a
 * selector without that prefix would rank below it and lose its colour.
 */
#include "theme/styles_login.h"

#include "theme/theme.h"

namespace tarvik {

QString loginStyles(const ThemeData &t)
{
    QString s;
    s += QStringLiteral("QLineEdit[kind=\"loginInput\"] { background: transparent; border: none; "
                        "color: %1; font-size: %2px; lineedit-password-character: 8226; }\n")
                 .arg(cssColour(t.inputText))
                 .arg(t.inputFontSize);
    s += QStringLiteral(
                 "QWidget#page QLabel[kind=\"loginGlyph\"], QToolButton[kind=\"loginGlyph\"] { "
                 "color: %1; background: transparent; border: none; font-size: %2px; }\n")
                 .arg(cssColour(t.loginGlyph))
                 .arg(t.loginGlyphSize);
    // One arg call fills both %1 marks, so a touchTarget of 48 gives a 48 by 48 px minimum. The
    // minimum counts without padding: with the 8px of the next button rule, the two push buttons
    // come to at least 64 px each way.
    s += QStringLiteral("QToolButton[kind=\"loginGlyph\"], QPushButton#loginRfid, "
                        "QPushButton#loginBadgeCancel { "
                        "min-width: %1px; "
                        "min-height: %1px; }\n")
                 .arg(t.touchTarget);
    s += QStringLiteral("QWidget#page QLabel[kind=\"loginError\"] { color: %1; font-size: 12px; "
                        "padding: 4px %2px 0; }\n")
                 .arg(cssColour(t.error))
                 .arg(t.inputPadding);
    s += QStringLiteral("QPushButton#loginRfid, QPushButton#loginBadgeCancel { color: %1; "
                        "background: transparent; border: none; "
                        "font-size: %2px; font-weight: 500; padding: 8px; }\n")
                 .arg(cssColour(t.link))
                 .arg(t.loginLinkFontSize);
    s += QStringLiteral("QWidget#page QLabel#loginVersion { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(t.loginVersion))
                 .arg(t.loginVersionFontSize);
    s += QStringLiteral("QWidget#page QLabel#loginBadgeHint { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(t.inputText))
                 .arg(t.loginLinkFontSize);
    s += QStringLiteral("QWidget#page QLabel#loginRememberLoading { color: %1; }\n")
                 .arg(cssColour(t.loginVersion));
    // The three colours go through one arg call, which fills %1 to %3 in a single pass.
    s += QStringLiteral("QListWidget#loginSuggestions { background: %1; color: %2; "
                        "border: 1px solid %3; border-radius: 4px; outline: none; }\n")
                 .arg(cssColour(t.loginSuggestionFill), cssColour(t.loginSuggestionText),
                      cssColour(t.loginSuggestionBorder));
    s += QStringLiteral("QListWidget#loginSuggestions::item { min-height: %1px; padding: 0 %2px; "
                        "}\n")
                 .arg(t.loginSuggestionRowHeight)
                 .arg(t.inputPadding);
    // Needs no page prefix, as it sets no colour and so does not compete with the page's label
    // rule.
    s += QStringLiteral("QLabel#samlTitle { font-size: %1px; font-weight: 600; }\n")
                 .arg(t.samlTitleFontSize);
    return s;
}

} // namespace tarvik
