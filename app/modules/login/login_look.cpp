/*
 * Computes the sign-in screen's sizes and colours from the theme and writes the style sheet that
 * uses them. loginStyle reads its values through loginLook, the same source the screen's layout
 * code uses, so styled and hand-placed measures agree. The selectors rely on the object names and
 * "kind" properties that LoginView and LoginInput set on their widgets; renaming one there
 * silently drops its rule here.
 */
#include "modules/login/login_look.h"

namespace tarvik {

LoginLook makeLoginLook(const ThemeData &t)
{
    // The sizes written as plain numbers stay the same under every theme; the others follow its
    // tokens.
    LoginLook l;
    l.rowGap = t.spaceM;
    l.logoGap = t.space2xl;
    l.logoHeight = 100;
    l.logoHeightLandscape = 70;
    l.buttonHeight = t.touchTarget;
    l.buttonFontSize = t.fontM;
    l.busySize = 18;
    l.glyphSize = 20;
    l.fieldHeight = t.touchTarget;
    l.fieldPadding = t.spaceS;
    l.fieldFontSize = t.fontL;
    l.linkFontSize = t.fontM;
    l.linkPadding = t.spaceXs;
    l.errorFontSize = t.fontXs;
    l.errorGap = t.space2xs;
    l.suggestionRowHeight = t.touchTarget;
    l.suggestionMaxHeight = 150;
    l.suggestionRadius = t.radiusXs;
    l.versionFontSize = t.fontXs;
    l.versionMargin = t.spaceS;
    l.text = t.inputText;
    l.glyph = t.glyph;
    l.error = t.error;
    l.link = t.link;
    // Colours the "loading" text of the remember row as well as the version line.
    l.version = t.textFaint;
    l.suggestionFill = t.popupFill;
    l.suggestionText = t.textStrong;
    l.suggestionBorder = t.popupBorder;
    l.touchTarget = t.touchTarget;
    return l;
}

QString loginStyle(const ThemeData &theme)
{
    const LoginLook &l = loginLook(theme);
    QString s;
    // Each single .arg() fills the lowest place number still left, so the calls must stand in the
    // order of the numbers.
    s += QStringLiteral("QLineEdit[kind=\"loginInput\"] { background: transparent; border: none; "
                        "color: %1; font-size: %2px; lineedit-password-character: 8226; }\n")
                 .arg(cssColour(l.text))
                 .arg(l.fieldFontSize);
    s += QStringLiteral(
                 "QWidget#page QLabel[kind=\"loginGlyph\"], QToolButton[kind=\"loginGlyph\"] { "
                 "color: %1; background: transparent; border: none; font-size: %2px; }\n")
                 .arg(cssColour(l.glyph))
                 .arg(l.glyphSize);
    // "%1" stands twice and a single .arg() fills both, which keeps the touch area square at its
    // minimum.
    s += QStringLiteral("QToolButton[kind=\"loginGlyph\"], QPushButton#loginRfid, "
                        "QPushButton#loginBadgeCancel { "
                        "min-width: %1px; "
                        "min-height: %1px; }\n")
                 .arg(l.touchTarget);
    s += QStringLiteral("QWidget#page QLabel[kind=\"loginError\"] { color: %1; font-size: %2px; "
                        "padding: %3px %4px 0; }\n")
                 .arg(cssColour(l.error))
                 .arg(l.errorFontSize)
                 .arg(l.errorGap)
                 .arg(l.fieldPadding);
    s += QStringLiteral("QPushButton#loginRfid, QPushButton#loginBadgeCancel { color: %1; "
                        "background: transparent; border: none; "
                        "font-size: %2px; font-weight: 500; padding: %3px; }\n")
                 .arg(cssColour(l.link))
                 .arg(l.linkFontSize)
                 .arg(l.linkPadding);
    s += QStringLiteral("QWidget#page QLabel#loginVersion { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(l.version))
                 .arg(l.versionFontSize);
    s += QStringLiteral("QWidget#page QLabel#loginBadgeHint { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(l.text))
                 .arg(l.linkFontSize);
    s += QStringLiteral("QWidget#page QLabel#loginRememberLoading { color: %1; }\n")
                 .arg(cssColour(l.version));
    // The three colours go in by one .arg() call, which fills %1 to %3 together; the radius then
    // takes %4.
    s += QStringLiteral("QListWidget#loginSuggestions { background: %1; color: %2; "
                        "border: 1px solid %3; border-radius: %4px; outline: none; }\n")
                 .arg(cssColour(l.suggestionFill), cssColour(l.suggestionText),
                      cssColour(l.suggestionBorder))
                 .arg(l.suggestionRadius);
    // LoginView::placeSuggestions computes the list's height from the same suggestionRowHeight, so
    // vertical padding added here would make its rows taller than that sum allows for.
    s += QStringLiteral("QListWidget#loginSuggestions::item { min-height: %1px; padding: 0 %2px; "
                        "}\n")
                 .arg(l.suggestionRowHeight)
                 .arg(l.fieldPadding);
    return s;
}

} // namespace tarvik
