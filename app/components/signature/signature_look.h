#pragma once

// The signature dialogs' look, computed from the theme's tokens. The pad stays white in every
// theme: the signature is drawn and exported in black.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct SignatureLook
{
    int edgeLandscape = 0; // window height less the card's, held sideways
    int edgePortrait = 0;
    int sideEdge = 0; // window width less the card's
    int titleFontSize = 0;
    int actionFontSize = 0;
    int actionIconSize = 0;
    int cameraIconSize = 0;
    int actionGap = 0; // label to icon
    int barGap = 0; // between the bar's buttons
    int thumbnailSize = 0;
    int thumbnailTopPortrait = 0;
    int commitmentTop = 0;
    int touchTarget = 0;
    int toastMs = 0;

    QColor cardFill;
    QColor onCard;
    QColor title;
    QColor padFill;
    QColor padBorder;
    QColor actionBorder;
    QColor actionDisabled;
    QColor actionDefault;
    QColor validateStep; // the step dialog's validate button
    QColor toastFill;
    QColor onToast;
    QColor barrier;
    QColor commitmentCheck;

    // The signature elements of the form.
    int elementLabelSize = 0;
    int elementIndent = 0;
    int buttonHeight = 0;
    int buttonFontSize = 0;
    int itemGap = 0; // comment input to button, stacked
    int itemRowGap = 0; // side by side
    QColor elementLabel;
    QColor elementInvalid;
    // The signature element's button: the primary colour while it signs, grey once it cannot.
    QColor buttonFill;
    QColor onButton;
    QColor buttonDisabledFill;
    QColor buttonDisabledText;
    QColor boxBorder;
    QColor signerText;
};

SignatureLook makeSignatureLook(const ThemeData &theme);
inline const SignatureLook &signatureLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeSignatureLook);
}
// Set on the dialog's own root.
QString signatureStyle(const ThemeData &theme);
// Set on each signature element of the form.
QString signatureElementStyle(const ThemeData &theme);

} // namespace tarvik
