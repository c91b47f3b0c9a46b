/*
 * Gives the colours of the reading inputs: three fixed frame tones that take no theme, and a full
 * SurveyColours worked out from a ThemeData. The dark flag chooses, field by field, between a
 * light literal and either a dark literal or one of the theme's tokens. Nothing is cached, so a
 * caller holding a SurveyColours has to ask again after a theme change.
 */
#include "theme/survey_colours.h"

namespace tarvik {

QColor surveyPlainTone()
{
    return QColor(Qt::white);
}

QColor surveyNonConformTone()
{
    return QColor(0xFF, 0xEB, 0xEB);
}

QColor surveyPreviousNonConformTone()
{
    return QColor(0xFF, 0xE8, 0xC3);
}

SurveyColours surveyColours(const ThemeData &t)
{
    // Every field is assigned below. A QColor starts out invalid, so a new field in the struct
    // needs its own line here.
    SurveyColours c;
    c.shadow = t.dark ? QColor(0, 0, 0, 150) : QColor(0xC6, 0xC6, 0xC6);
    c.plainFill = t.dark ? t.surface : QColor(Qt::white);
    // Darker (lighter on dark) than a plain grey: they stand on the pink and orange tones too.
    c.bounds = t.dark ? QColor(0xC8, 0xCC, 0xD0) : QColor(0x61, 0x61, 0x61);
    c.labelRed = t.dark ? QColor(0xEF, 0x9A, 0x9A) : QColor(0xD3, 0x2F, 0x2F);
    c.labelText = t.dark ? t.textStrong : QColor(Qt::black);
    c.counterButtonFill = t.dark ? t.subtleFill : QColor(0xF1, 0xF0, 0xF0);
    c.counterButtonText = t.dark ? t.textStrong : QColor(0, 0, 0, 0xDD);
    c.counterOutline = t.dark ? t.inputBorder : QColor(Qt::black);
    // Has no dark variant and is slightly see-through, with alpha 0xED (237 of 255), so what lies
    // beneath tints it a little.
    c.counterOutOfBounds = QColor(0xFE, 0x2A, 0x42, 0xED);
    c.historyIcon = t.dark ? QColor(0x64, 0xB5, 0xF6) : QColor(0x04, 0x61, 0x97);
    c.cardConform = t.dark ? t.background : QColor(0xFA, 0xFA, 0xFA);
    c.cardBorder = t.dark ? t.line : QColor(0xE0, 0xE0, 0xE0);
    c.cardShadow = t.dark ? QColor(0, 0, 0, 90) : QColor(0xEE, 0xEE, 0xEE);
    c.author = t.dark ? QColor(0xC8, 0xCC, 0xD0) : QColor(0x61, 0x61, 0x61);
    c.time = t.dark ? QColor(0xC8, 0xCC, 0xD0) : QColor(0x66, 0x66, 0x66);
    c.deleteFill = QColor(0xD3, 0x2F, 0x2F);
    // The glyph lightens on dark while deleteFill keeps its red in both tables; in the light table
    // the two are equal.
    c.deleteGlyph = t.dark ? QColor(0xEF, 0x9A, 0x9A) : QColor(0xD3, 0x2F, 0x2F);
    c.onDelete = QColor(Qt::white);
    c.cancelFill = t.dark ? t.subtleFill : QColor(0xFA, 0xFA, 0xFA);
    c.onCancel = t.dark ? t.textStrong : QColor(0, 0, 0, 138);
    c.pictureFill = t.dark ? t.subtleFill : QColor(0xEE, 0xEE, 0xEE);

    c.stateEmptyFill = t.dark ? t.surface : QColor(Qt::white);
    c.stateEmptyBorder = QColor(0x9E, 0x9E, 0x9E);
    c.onState = QColor(Qt::white);
    c.sheetText = t.dark ? t.textStrong : QColor(Qt::black);
    c.match = QColor(0x8C, 0xC0, 0x48);
    c.mismatch = QColor(0xED, 0x1C, 0x24);
    c.nfcBorder = t.dark ? t.line : QColor(0x75, 0x75, 0x75);

    // These last two ignore the dark flag.
    c.onPaper = QColor(0x75, 0x75, 0x75);
    c.padError = QColor(0xC6, 0x28, 0x28);
    return c;
}

} // namespace tarvik
