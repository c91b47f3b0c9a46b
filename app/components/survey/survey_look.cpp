/*
 * Turns the theme's tokens and survey colours into the sizes and colours the survey widgets draw
 * with, and a conformity tone into a fill that suits the theme. The two functions depend on each
 * other: the look takes its non-conform card fill from surveyFillFor, which on a dark theme may
 * read plainFill back from the look.
 */
#include "components/survey/survey_look.h"

#include "theme/survey_colours.h"

namespace tarvik {

SurveyLook makeSurveyLook(const ThemeData &t)
{
    const SurveyColours c = surveyColours(t);
    SurveyLook l;
    l.boxPadding = 15;
    l.boxGap = t.spaceL;
    l.boxRadius = t.radiusS;
    l.shadowOffset = 1;
    l.shadowBlur = 4;
    l.shadowSpread = -1;
    l.titleGap = t.spaceXs;
    l.titleSize = t.fontM;
    l.noteSize = t.fontS;

    l.shadow = c.shadow;
    l.plainFill = c.plainFill;
    l.title = t.textStrong;
    l.note = t.textFaint;
    l.conformMark = t.positive;
    l.nonConformMark = t.negative;
    l.divider = t.line;
    l.bounds = c.bounds;
    l.labelRed = c.labelRed;
    l.labelText = c.labelText;
    l.counterButtonFill = c.counterButtonFill;
    l.counterButtonText = c.counterButtonText;
    l.counterOutline = c.counterOutline;
    l.counterOutOfBounds = c.counterOutOfBounds;
    l.counterGap = 10;
    l.counterButtonSize = t.touchTarget;
    l.counterButtonFont = 20;
    l.counterRadius = t.radiusXs;
    l.columnGap = 5;
    l.historyIcon = c.historyIcon;
    l.historyIconSize = 24;
    l.historyTarget = t.touchTarget;
    l.historyGap = 10;

    l.cardConform = c.cardConform;
    // For a nearly grey tone on a dark theme surveyFillFor asks for the look itself, so this tone
    // must keep a saturation of at least 8; otherwise the look would be requested while it is
    // still being built.
    l.cardNonConform = surveyFillFor(surveyNonConformTone(), t);
    l.cardBorder = c.cardBorder;
    l.cardShadow = c.cardShadow;
    l.author = c.author;
    l.time = c.time;
    l.value = t.textStrong;
    l.heading = t.textStrong;
    l.subheading = l.bounds;
    l.deleteFill = c.deleteFill;
    l.deleteGlyph = c.deleteGlyph;
    l.onDelete = c.onDelete;
    l.cancelFill = c.cancelFill;
    l.onCancel = c.onCancel;
    l.pictureFill = c.pictureFill;
    l.cardRadius = t.radiusM;
    l.cardPadding = t.spaceM;
    l.cardShadowOffset = 3;
    l.cardShadowBlur = 8;
    l.cardGap = t.spaceS;
    l.headingSize = 20;
    l.subheadingSize = 14;
    l.valueSize = 16;
    l.timeSize = 13;
    l.pictureSize = 75;
    l.deleteGlyphSize = 48;
    l.confirmTitleSize = 18;
    l.confirmButtonHeight = 50;
    l.confirmButtonFont = 16;
    l.sheetPadding = t.spaceM;
    return l;
}

QColor surveyFillFor(const QColor &tone, const ThemeData &theme)
{
    if (!theme.dark)
        return tone;
    const QColor opaque = tone.isValid() ? tone.toRgb() : surveyPlainTone();
    // A grey or white tone has no hue to carry over (Qt gives -1), so it takes the plain fill.
    if (opaque.hsvSaturation() < 8)
        return surveyLook(theme).plainFill;
    // A fifth of the tone's pure hue over the dark surface.
    const QColor hue = QColor::fromHsv(opaque.hsvHue(), 200, 230);
    const QColor base = theme.surface.toRgb();
    const auto mix = [](int a, int b) {
        // Four parts surface to one part hue in whole numbers: 30 and 230 give (120 + 230) / 5 =
        // 70.
        return (a * 4 + b) / 5;
    };
    return QColor::fromRgb(mix(base.red(), hue.red()), mix(base.green(), hue.green()),
                           mix(base.blue(), hue.blue()));
}

} // namespace tarvik
