#pragma once

// The splash screen's look, computed from the theme's tokens.

#include "theme/theme.h"

#include <QString>

namespace tarvik {

struct SplashLook
{
    int logoWidth = 0;
    int logoHeight = 0;
    int logoGap = 0; // logo to indicator
    int textGap = 0; // indicator to text
    int indicatorBox = 0;
    int textSize = 0;
};

SplashLook makeSplashLook(const ThemeData &theme);
inline const SplashLook &splashLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeSplashLook);
}
// Set on the splash screen itself.
QString splashStyle(const ThemeData &theme);

} // namespace tarvik
