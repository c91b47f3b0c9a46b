#pragma once

#include <QString>

namespace tarvik {

struct ThemeData;

// The style-sheet rules of the tree views, tree pickers and tree fields.
QString treeStyles(const ThemeData &theme);

} // namespace tarvik
