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
};

SurveyLook makeSurveyLook(const ThemeData &theme);
inline const SurveyLook &surveyLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeSurveyLook);
}

// The fill drawn for a conformity tone. The tones are the light ones ("#ffebeb", "#ffe8c3",
// white); on a dark theme each becomes a dark fill of the same hue, so that the frame never
// shows a white box on a dark page and the theme's text stays readable on it.
QColor surveyFillFor(const QColor &tone, const ThemeData &theme = currentTheme());

} // namespace tarvik
