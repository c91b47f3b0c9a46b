/*
 * Builds the sizes and colours of the photo, signature and list inputs from a theme, then writes
 * part of them into one style sheet. The sheet reads the look through mediaInputLook, so a changed
 * value reaches the styled widgets by that path. Values the sheet does not mention, such as the
 * signature heights, serve only code that reads the look itself.
 */
#include "components/survey/media_inputs_look.h"

#include "theme/signature_colours.h"
#include "theme/survey_colours.h"

namespace tarvik {

MediaInputLook makeMediaInputLook(const ThemeData &t)
{
    MediaInputLook l;
    l.boxBelow = t.spaceS;
    l.cameraDiameter = 36;
    l.cameraGlyph = 22;
    l.buttonGap = t.spaceS;
    l.historyRoom = 24;
    l.actionGlyph = 22;
    l.actionPadding = t.spaceS;
    l.nameGap = t.spaceS;
    l.titleGap = t.spaceS;
    l.signatureRadius = t.radiusS;
    l.signaturePadding = 5;
    l.clearInset = 2;
    l.signatureHeight = 150;
    l.signatureHeightTablet = 200;
    l.sheetRowGap = t.spaceXs;

    l.title = t.textStrong;
    l.action = t.iconMuted;
    l.signatureBorder = t.inputBorder;
    // Ink and paper come from two colour tables and are seen together, so a change to one needs a
    // check against the other.
    l.onPaper = surveyColours(t).onPaper;
    l.paper = signatureColours(t).paper;
    l.error = surveyColours(t).padError;
    l.cameraFill = t.primary;
    l.onCamera = t.onPrimary;
    l.viewerBar = t.surface;
    l.onViewerBar = t.onSurface;
    return l;
}

QString mediaInputStyle(const ThemeData &theme)
{
    const MediaInputLook &l = mediaInputLook(theme);
    // The numbers follow the order of the arguments, not of the text: %7, the disabled colour,
    // stands before %4 and comes straight from the theme. All are filled in one call that takes
    // strings only, hence QString::number. A padding of 8 becomes "padding: 8px".
    return QStringLiteral("QLabel[kind=\"surveyMediaTitle\"] { color: %1; font-weight: 600; }"
                          "QPushButton[kind=\"surveyPhotoName\"] { color: %1; border: none; "
                          "background: transparent; text-align: left; }"
                          "QToolButton[kind=\"surveyMediaAction\"] { color: %2; border: none; "
                          "background: transparent; padding: %3px; }"
                          "QToolButton[kind=\"surveyMediaAction\"]:disabled { color: %7; }"
                          "QFrame[kind=\"surveySignatureBox\"] { border: 1px solid %4; "
                          "border-radius: %5px; }"
                          "QLabel[kind=\"surveyImageError\"] { color: %6; }"
                          "QToolButton[kind=\"surveySignatureClear\"] { color: %8; border: none; "
                          "background: transparent; }")
            .arg(cssColour(l.title), cssColour(l.action), QString::number(l.actionPadding),
                 cssColour(l.signatureBorder), QString::number(l.signatureRadius),
                 cssColour(l.error), cssColour(theme.textFaint), cssColour(l.onPaper));
}

} // namespace tarvik
