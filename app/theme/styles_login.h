#pragma once

#include <QString>

namespace tarvik {

struct ThemeData;

// The sign-in screens' rules.
QString loginStyles(const ThemeData &t);

} // namespace tarvik
