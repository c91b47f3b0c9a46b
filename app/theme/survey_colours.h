#pragma once

// The colours of the reading inputs: the conformity tones a value's frame carries, and the fixed
// colours of the inputs and their history, for the light and the dark tables. Kept beside the
// theme so that the inputs' look takes them from one place.

#include "theme/theme.h"

#include <QColor>

namespace tarvik {

// The light tones of a reading's frame; a dark table draws each as a dark fill of its hue.
QColor surveyPlainTone(); // a conform value, or one not judged
QColor surveyNonConformTone(); // light red: a value outside its bounds, a non-conform choice
QColor surveyPreviousNonConformTone(); // light orange: no value, the previous one outside

struct SurveyColours
{
    QColor shadow;
    QColor plainFill;
    QColor bounds; // also the history's subheading
    QColor labelRed;
    QColor labelText;
    QColor counterButtonFill;
    QColor counterButtonText;
    QColor counterOutline;
    QColor counterOutOfBounds;
    QColor historyIcon;
    QColor cardConform;
    QColor cardBorder;
    QColor cardShadow;
    QColor author;
    QColor time;
    QColor deleteFill;
    QColor deleteGlyph;
    QColor onDelete;
    QColor cancelFill;
    QColor onCancel;
    QColor pictureFill;

    // The choice and device inputs.
    QColor stateEmptyFill;
    QColor stateEmptyBorder;
    QColor onState; // the glyph on a filled state, and on the scan's success badge
    QColor sheetText;
    QColor match;
    QColor mismatch;
    QColor nfcBorder;

    // The media inputs.
    QColor onPaper;
    QColor padError; // on the pad's paper in every table
};

// Those of the table: the dark table's own, or its tokens where they fit.
SurveyColours surveyColours(const ThemeData &theme);

} // namespace tarvik
