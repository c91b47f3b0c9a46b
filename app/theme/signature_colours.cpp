/*
 * Builds both signature tables with one function, since they differ in a single colour, and turns
 * colour text into a QColor.
 */
#include "theme/signature_colours.h"

namespace tarvik {

namespace {

SignatureColours make(bool dark)
{
    SignatureColours c;
    c.paper = QColor(0xFF, 0xFF, 0xFF);
    c.ink = QColor(0x00, 0x00, 0x00);
    // Alpha 0 makes this fully transparent, unlike the opaque paper.
    c.exportBackground = QColor(0, 0, 0, 0);
    c.padBorder = QColor(0x5B, 0x5B, 0x5B);
    c.actionBorder = QColor(0xD3, 0xD2, 0xD2);
    c.actionDefault = QColor(0x55, 0x55, 0x55);
    // The green darkened on light surfaces to keep its label readable.
    c.validateStep = dark ? QColor(0x6B, 0xAD, 0x1F) : QColor(0x3F, 0x73, 0x0F);
    return c;
}

} // namespace

const SignatureColours &signatureColours(const ThemeData &theme)
{
    static const SignatureColours light = make(false);
    static const SignatureColours dark = make(true);
    return theme.dark ? dark : light;
}

QColor namedColour(const QString &name)
{
    // Check isValid() before use: unreadable text gives an invalid colour, not an exception.
    return QColor(name);
}

} // namespace tarvik
