#include "components/survey/survey_look.h"

namespace tarvik {

SurveyLook makeSurveyLook(const ThemeData &t)
{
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

    l.shadow = t.dark ? QColor(0, 0, 0, 150) : QColor(0xC6, 0xC6, 0xC6);
    l.plainFill = t.dark ? t.surface : QColor(Qt::white);
    l.title = t.textStrong;
    l.note = t.textFaint;
    l.conformMark = t.positive;
    l.nonConformMark = t.negative;
    l.divider = t.line;
    // Darker (lighter on dark) than a plain grey: they stand on the pink and orange tones too.
    l.bounds = t.dark ? QColor(0xC8, 0xCC, 0xD0) : QColor(0x61, 0x61, 0x61);
    l.labelRed = t.dark ? QColor(0xEF, 0x9A, 0x9A) : QColor(0xD3, 0x2F, 0x2F);
    l.labelText = t.dark ? t.textStrong : QColor(Qt::black);
    l.counterButtonFill = t.dark ? t.subtleFill : QColor(0xF1, 0xF0, 0xF0);
    l.counterButtonText = t.dark ? t.textStrong : QColor(0, 0, 0, 0xDD);
    l.counterOutline = t.dark ? t.inputBorder : QColor(Qt::black);
    l.counterOutOfBounds = QColor(0xFE, 0x2A, 0x42, 0xED);
    l.counterGap = 10;
    l.counterButtonSize = t.touchTarget;
    l.counterButtonFont = 20;
    l.counterRadius = t.radiusXs;
    l.columnGap = 5;
    l.historyIcon = t.dark ? QColor(0x64, 0xB5, 0xF6) : QColor(0x04, 0x61, 0x97);
    l.historyIconSize = 24;
    l.historyTarget = t.touchTarget;
    l.historyGap = 10;

    l.cardConform = t.dark ? t.background : QColor(0xFA, 0xFA, 0xFA);
    l.cardNonConform = surveyFillFor(QColor(0xFF, 0xEB, 0xEB), t);
    l.cardBorder = t.dark ? t.line : QColor(0xE0, 0xE0, 0xE0);
    l.cardShadow = t.dark ? QColor(0, 0, 0, 90) : QColor(0xEE, 0xEE, 0xEE);
    l.author = t.dark ? QColor(0xC8, 0xCC, 0xD0) : QColor(0x61, 0x61, 0x61);
    l.time = t.dark ? QColor(0xC8, 0xCC, 0xD0) : QColor(0x66, 0x66, 0x66);
    l.value = t.textStrong;
    l.heading = t.textStrong;
    l.subheading = l.bounds;
    l.deleteFill = QColor(0xD3, 0x2F, 0x2F);
    l.deleteGlyph = t.dark ? QColor(0xEF, 0x9A, 0x9A) : QColor(0xD3, 0x2F, 0x2F);
    l.onDelete = QColor(Qt::white);
    l.cancelFill = t.dark ? t.subtleFill : QColor(0xFA, 0xFA, 0xFA);
    l.onCancel = t.dark ? t.textStrong : QColor(0, 0, 0, 138);
    l.pictureFill = t.dark ? t.subtleFill : QColor(0xEE, 0xEE, 0xEE);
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
    const QColor opaque = tone.isValid() ? tone.toRgb() : QColor(Qt::white);
    if (opaque.hsvSaturation() < 8)
        return surveyLook(theme).plainFill;
    // A fifth of the tone's pure hue over the dark surface.
    const QColor hue = QColor::fromHsv(opaque.hsvHue(), 200, 230);
    const QColor base = theme.surface.toRgb();
    const auto mix = [](int a, int b) {
        return (a * 4 + b) / 5;
    };
    return QColor(mix(base.red(), hue.red()), mix(base.green(), hue.green()),
                  mix(base.blue(), hue.blue()));
}

} // namespace tarvik
