/*
 * Returns the splash and access-denied rules as one string filled from a ThemeData. Colours pass
 * through a local helper that writes the rgba form even when they are opaque, where cssColour
 * would give a hex name.
 */
#include "theme/styles_start.h"

#include "theme/theme.h"

namespace tarvik {

namespace {

// Channels are written as 0 to 255, alpha included: the online primary, 0x04 0x61 0x97, becomes
// rgba(4, 97, 151, 255).
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
}

} // namespace

QString startStyles(const ThemeData &t)
{
    QString s;
    s += QStringLiteral("QLabel#splashText { font-size: %1px; }\n").arg(t.splashTextSize);
    s += QStringLiteral("QLabel#deniedTitle { font-size: %1px; font-weight: 700; }\n")
                 .arg(t.deniedTitleSize);
    s += QStringLiteral("QPushButton#deniedLoginButton { background: %1; color: %2; border: none; "
                        "border-radius: %3px; min-height: %4px; padding: 0 %5px; "
                        "font-weight: 500; }\n")
                 .arg(rgba(t.primary), rgba(t.onPrimary))
                 .arg(t.buttonRadius)
                 .arg(t.deniedButtonHeight)
                 .arg(t.deniedButtonPaddingH);
    // Visible only where primaryDark differs from primary, as in the offline table; the online
    // table sets both to the same colour.
    s += QStringLiteral("QPushButton#deniedLoginButton:pressed { background: %1; }\n")
                 .arg(rgba(t.primaryDark));
    return s;
}

} // namespace tarvik
