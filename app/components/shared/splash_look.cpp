/*
 * Works out the splash screen's sizes, some fixed and some from the theme, and writes the text
 * size into a style sheet.
 */
#include "components/shared/splash_look.h"

namespace tarvik {

SplashLook makeSplashLook(const ThemeData &t)
{
    SplashLook l;
    l.logoWidth = 299;
    l.logoHeight = 79;
    l.logoGap = t.space2xs;
    l.textGap = t.spaceXs;
    l.indicatorBox = 40;
    l.textSize = t.fontM;
    return l;
}

QString splashStyle(const ThemeData &theme)
{
    return QStringLiteral("QLabel#splashText { font-size: %1px; }\n")
            .arg(splashLook(theme).textSize);
}

} // namespace tarvik
