#pragma once

#include <QString>

namespace tarvik {

struct ThemeData;

// The splash, maintenance and access-denied screens.
QString startStyles(const ThemeData &t);

} // namespace tarvik
