#pragma once

// The look of the reading inputs, computed from the theme's tokens: the frame that carries a
// value's conformity tone, its shadow, the titles and the history rows.

#include "theme/theme.h"

#include <QColor>

namespace tarvik {

struct SurveyLook
{
    int boxPadding = 0; // inside the frame, on every side
    int boxGap = 0; // below the frame
    int boxRadius = 0;
    int shadowOffset = 0;
    int shadowBlur = 0;
    int shadowSpread = 0;
    int titleGap = 0; // title to input
    int titleSize = 0;
    int noteSize = 0; // the date line of a history entry

    QColor shadow;
    QColor plainFill; // a conform value, or one not judged
    QColor title;
    QColor note;
    QColor conformMark;
    QColor nonConformMark;
    QColor divider;
    QColor bounds; // the min and max line under a value
    QColor labelRed; // a fixed label with the red mark
    QColor labelText;
    QColor counterButtonFill;
    QColor counterButtonText;
    QColor counterOutline;
    QColor counterOutOfBounds; // the counter's field outside its bounds
    int counterGap = 0; // title line to field
    int counterButtonSize = 0;
    int counterButtonFont = 0;
    int counterRadius = 0;
    int columnGap = 0; // between the field and the bounds line
    QColor historyIcon;
    int historyIconSize = 0;
    int historyTarget = 0; // the tap area around it
    int historyGap = 0; // before the history control

    // The history sheet and its cards.
    QColor cardConform;
    QColor cardNonConform;
    QColor cardBorder;
    QColor cardShadow;
    QColor author;
    QColor time;
    QColor value;
    QColor heading;
    QColor subheading;
    QColor deleteFill;
    QColor deleteGlyph; // the bin on a card and over the confirmation
    QColor onDelete;
    QColor cancelFill;
    QColor onCancel;
    QColor pictureFill;
    int cardRadius = 0;
    int cardPadding = 0;
    int cardShadowOffset = 0;
    int cardShadowBlur = 0;
    int cardGap = 0;
    int headingSize = 0;
    int subheadingSize = 0;
    int valueSize = 0;
    int timeSize = 0;
    int pictureSize = 0;
    int deleteGlyphSize = 0;
    int confirmTitleSize = 0;
    int confirmButtonHeight = 0;
    int confirmButtonFont = 0;
    int sheetPadding = 0;
};

SurveyLook makeSurveyLook(const ThemeData &theme);
inline const SurveyLook &surveyLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeSurveyLook);
}

// The fill drawn for a conformity tone. The tones are the light ones (light red, light orange,
// white: theme/survey_colours.h); on a dark theme each becomes a dark fill of the same hue, so that
// the frame never shows a white box on a dark page and the theme's text stays readable on it.
QColor surveyFillFor(const QColor &tone, const ThemeData &theme = currentTheme());

} // namespace tarvik
