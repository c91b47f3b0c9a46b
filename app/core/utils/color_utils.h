#pragma once

// Colours as plain values: the core links no GUI module, so the UI converts a Color to its own
// type when it paints.

#include <QString>
#include <QtGlobal>

namespace tarvik {

struct Color
{
    quint8 a = 0xFF;
    quint8 r = 0;
    quint8 g = 0;
    quint8 b = 0;

    static constexpr Color fromArgb(quint32 argb)
    {
        return Color{quint8(argb >> 24), quint8(argb >> 16), quint8(argb >> 8), quint8(argb)};
    }
    constexpr quint32 argb() const
    {
        return (quint32(a) << 24) | (quint32(r) << 16) | (quint32(g) << 8) | quint32(b);
    }

    friend bool operator==(const Color &, const Color &) = default;
};

// "#RRGGBB" as an opaque colour. The leading character is skipped whatever it is and anything
// after the seventh character is ignored. The empty text, and any text that has no six
// hexadecimal digits after its first character, give opaque white.
Color hexToColor(const QString &text);

} // namespace tarvik
