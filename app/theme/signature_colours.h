#pragma once

// The colours of the signature pad and its dialog, for the light and the dark tables. The pad is
// white paper with black ink in both, as the exported signature is.

#include "theme/theme.h"

#include <QColor>

namespace tarvik {

struct SignatureColours
{
    QColor paper;
    QColor ink;
    QColor exportBackground; // behind the exported strokes
    QColor padBorder;
    QColor actionBorder;
    QColor actionDefault;
    QColor validateStep;
};

// Those of the table's mode: light or dark.
const SignatureColours &signatureColours(const ThemeData &theme);

// A colour named by the server's settings ("#RRGGBB" or a colour name); invalid when unreadable.
QColor namedColour(const QString &name);

} // namespace tarvik
