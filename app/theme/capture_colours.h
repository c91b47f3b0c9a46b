#pragma once

// The track of the capture progress bar: a light blue under the primary fill, a deep one on the
// dark surfaces.

#include "theme/theme.h"

#include <QColor>

namespace tarvik {

inline QColor captureProgressTrack(const ThemeData &theme)
{
    return theme.dark ? QColor(0x1E, 0x3A, 0x5F) : QColor(0x90, 0xCA, 0xF9);
}

} // namespace tarvik
