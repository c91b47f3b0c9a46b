#pragma once

#include <QString>

namespace tarvik {

struct ThemeData;

// The second-factor screens.
QString twoFaStyles(const ThemeData &t);

} // namespace tarvik
