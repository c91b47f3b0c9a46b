/*
 * Derives the measures and colours of the stop pages from the theme's tokens, then writes the
 * title's and the login button's share of them as a style sheet. Rules match by object name, so a
 * widget must bear that name to be styled.
 */
#include "components/shared/denied_look.h"

#include "components/kit_look.h"

namespace tarvik {

DeniedLook makeDeniedLook(const ThemeData &t)
{
    DeniedLook l;
    l.imageWidth = 200;
    l.titleGap = t.spaceL;
    l.titleSize = t.font4xl;
    l.buttonGap = t.space3xl;
    l.buttonHeight = t.touchTarget;
    l.buttonPaddingH = t.spaceL;
    // Taken from the kit's look so that this button's corners follow the kit's buttons.
    l.buttonRadius = kitLook(t).buttonRadius;
    l.backButtonWidth = 150;
    l.margin = t.spaceM;
    l.button = t.primary;
    l.onButton = t.onPrimary;
    l.buttonPressed = t.primaryDark;
    return l;
}

QString deniedStyle(const ThemeData &theme)
{
    const DeniedLook &l = deniedLook(theme);
    QString s;
    s += QStringLiteral("QLabel#deniedTitle { font-size: %1px; font-weight: 700; }\n")
                 .arg(l.titleSize);
    // In Qt style sheets min-height excludes padding and border; both are zero vertically here, so
    // it is the button's full minimum height.
    s += QStringLiteral("QPushButton#deniedLoginButton { background: %1; color: %2; border: none; "
                        "border-radius: %3px; min-height: %4px; padding: 0 %5px; "
                        "font-weight: 500; }\n")
                 .arg(cssColour(l.button), cssColour(l.onButton))
                 .arg(l.buttonRadius)
                 .arg(l.buttonHeight)
                 .arg(l.buttonPaddingH);
    s += QStringLiteral("QPushButton#deniedLoginButton:pressed { background: %1; }\n")
                 .arg(cssColour(l.buttonPressed));
    return s;
}

} // namespace tarvik
