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
    return l;
}

QColor surveyFillFor(const QColor &tone, const ThemeData &theme)
{
    if (!theme.dark)
        return tone;
    const QColor opaque = tone.isValid() ? tone.toRgb() : QColor(Qt::white);
    if (opaque.hsvSaturation() < 8)
        return surveyLook(theme).plainFill;
    // A quarter of the tone's pure hue over the dark surface.
    const QColor hue = QColor::fromHsv(opaque.hsvHue(), 200, 230);
    const QColor base = theme.surface.toRgb();
    const auto mix = [](int a, int b) {
        return (a * 3 + b) / 4;
    };
    return QColor(mix(base.red(), hue.red()), mix(base.green(), hue.green()),
                  mix(base.blue(), hue.blue()));
}

} // namespace tarvik
