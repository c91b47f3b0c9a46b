#pragma once

#include <QString>

namespace tarvik {

struct ThemeData;

// The style-sheet rules of the paged list, toolbar, info cards, placeholders, buttons, tiles,
// busy layer and avatar.
QString listsStyles(const ThemeData &t);

} // namespace tarvik
