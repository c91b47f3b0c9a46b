#pragma once

#include <QString>

namespace tarvik {

struct ThemeData;

// Style rules of the text fields, pickers, sheets and titled dialogs.
QString sheetsStyles(const ThemeData &t);

} // namespace tarvik
