#pragma once

// The single sign-on page's look, computed from the theme's tokens.

#include "theme/theme.h"

#include <QString>

namespace tarvik {

struct SamlLook
{
    int titleFontSize = 0;
    int titleMargin = 0;
};

SamlLook makeSamlLook(const ThemeData &theme);
inline const SamlLook &samlLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeSamlLook);
}
// Set on the page itself.
QString samlStyle(const ThemeData &theme);

} // namespace tarvik
