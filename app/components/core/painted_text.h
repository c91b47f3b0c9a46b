#pragma once

// A widget that paints a text or a glyph itself (no label inside) says what it paints and in
// which colour, so that the kit's check can measure it against what is painted behind it.

#include <QColor>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace tarvik {

inline constexpr char kPaintedTextProperty[] = "tarvikPaintedText";
inline constexpr char kPaintedColourProperty[] = "tarvikPaintedColour";

inline void declarePaintedText(QWidget &widget, const QString &text, const QColor &colour)
{
    widget.setProperty(kPaintedTextProperty, text);
    widget.setProperty(kPaintedColourProperty, colour);
}

} // namespace tarvik
