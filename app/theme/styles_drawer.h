#pragma once

#include <QString>

namespace tarvik {

struct ThemeData;

// The signed-in frame's top bar, the navigation drawer, its panels and the language dialog.
QString drawerStyles(const ThemeData &t);

} // namespace tarvik
