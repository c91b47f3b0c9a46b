#pragma once

// Colours of the equipment screens that are data rather than looks: the marker colour the map
// falls back to when neither the equipment nor its state names one, and the colour a journal
// entry of a process started from an equipment is sent with. The same in both themes.

#include <QColor>
#include <QString>

namespace tarvik {

inline QString defaultMarkerColour()
{
    return QStringLiteral("#000000");
}

inline QString processLogColour()
{
    return QStringLiteral("#0478B2");
}

// The filter button of a location whose pins are filtered: a yellow that reads in both themes.
inline QColor pinFilterActiveColour()
{
    return QColor(0xF2, 0xC7, 0x66);
}

// The glyph on that yellow.
inline QColor pinFilterActiveText()
{
    return QColor(Qt::black);
}

// A glyph's own background: nothing.
inline QColor clearBackground()
{
    return QColor::fromRgba(0);
}

} // namespace tarvik
