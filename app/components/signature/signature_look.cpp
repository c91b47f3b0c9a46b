/*
 * Turns theme tokens into the measures and colours of the signature dialogs and form elements,
 * then writes them out as Qt style sheets. signatureStyle and signatureElementStyle both get the
 * look through signatureLook, which hands makeSignatureLook to lookOf, so the two sheets draw on
 * the same values. Fields such as toastMs and edgePortrait appear in neither sheet. The rules
 * select by object name or by the kind property, so a widget whose name or kind changes loses its
 * styling without an error.
 */
#include "components/signature/signature_look.h"

#include "theme/signature_colours.h"

#include <algorithm>

namespace tarvik {

// A field not assigned here keeps its default, 0 for a measure and an invalid QColor for a colour.
SignatureLook makeSignatureLook(const ThemeData &t)
{
    SignatureLook l;
    l.edgeLandscape = 50;
    l.edgePortrait = 300;
    l.sideEdge = 20;
    l.titleFontSize = 18;
    // 10 px asked; one step up so that the labels stay readable on a phone.
    l.actionFontSize = t.fontXs;
    l.actionIconSize = 18;
    l.cameraIconSize = 25;
    l.actionGap = 8;
    l.barGap = 20;
    l.thumbnailSize = 100;
    l.thumbnailTopPortrait = 10;
    l.commitmentTop = 10;
    l.touchTarget = t.touchTarget;
    l.toastMs = 3000;
    l.cardFill = t.surface;
    l.onCard = t.onSurface;
    l.title = t.accentText;
    const SignatureColours &c = signatureColours(t);
    l.padFill = c.paper;
    l.padBorder = c.padBorder;
    l.actionBorder = c.actionBorder;
    // The border's light grey cannot be read on a light card: the theme's faint text instead.
    l.actionDisabled = t.textFaint;
    // The action buttons are transparent over the card, so a dark theme needs the card's own text
    // colour; the fixed grey is used on light cards.
    l.actionDefault = t.dark ? t.onSurface : c.actionDefault;
    l.validateStep = c.validateStep;
    l.toastFill = t.toastError;
    l.onToast = t.onError;
    l.barrier = t.dialogBarrier;
    l.commitmentCheck = t.primary;
    l.elementLabelSize = 15;
    l.elementIndent = 10;
    // 50 px is the floor: a touch target of 44 gives 50, one of 56 gives 56.
    l.buttonHeight = std::max(50, t.touchTarget);
    l.buttonFontSize = 18;
    l.itemGap = 20;
    l.itemRowGap = 30;
    l.elementLabel = t.textStrong;
    l.elementInvalid = t.inputInvalid;
    l.buttonFill = t.primary;
    l.onButton = t.onPrimary;
    // The kit's disabled pair: the faint text on a quiet fill read below 4.5:1.
    l.buttonDisabledFill = t.buttonDisabled;
    l.buttonDisabledText = t.onButtonDisabled;
    l.boxBorder = t.onSurface;
    l.signerText = t.textStrong;
    return l;
}

QString signatureStyle(const ThemeData &theme)
{
    const SignatureLook &l = signatureLook(theme);
    QString s;
    // Selected by object name, since a bare QWidget rule would also paint the barrier colour
    // behind the child widgets.
    s += QStringLiteral("QWidget#signatureLayer { background: %1; }\n").arg(cssColour(l.barrier));
    s += QStringLiteral("QFrame#signatureCard { background: %1; border-radius: 4px; }\n"
                        "QFrame#signatureCard QLabel, QFrame#signatureCard QCheckBox { color: "
                        "%2; background: transparent; }\n")
                 .arg(cssColour(l.cardFill), cssColour(l.onCard));
    // The card's name is repeated in front so that this rule outranks the general label rule
    // above. QLabel#signatureTitle alone would be less specific than "QFrame#signatureCard QLabel"
    // and lose its colour; the toast rule below does the same.
    s += QStringLiteral("QFrame#signatureCard QLabel#signatureTitle { color: %1; font-size: %2px; "
                        "font-weight: bold; }\n")
                 .arg(cssColour(l.title))
                 .arg(l.titleFontSize);
    s += QStringLiteral("QToolButton#signatureClose { color: %1; background: transparent; "
                        "border: none; min-width: %2px; min-height: %2px; font-size: 20px; }\n")
                 .arg(cssColour(l.onCard))
                 .arg(l.touchTarget);
    s += QStringLiteral("QFrame#signaturePadFrame { background: %1; border: 1px solid %2; }\n")
                 .arg(cssColour(l.padFill), cssColour(l.padBorder));
    s += QStringLiteral("QFrame#signatureCard QLabel#signatureToast { background: %1; color: %2; "
                        "padding: 8px 12px; border-radius: 4px; }\n")
                 .arg(cssColour(l.toastFill), cssColour(l.onToast));
    s += QStringLiteral("QToolButton[kind=\"signatureAction\"] { background: transparent; "
                        "border: 1px solid %1; border-radius: 4px; min-height: %2px; "
                        "padding: 0 12px; }\n")
                 .arg(cssColour(l.actionBorder))
                 .arg(l.touchTarget);
    return s;
}

QString signatureElementStyle(const ThemeData &theme)
{
    const SignatureLook &l = signatureLook(theme);
    QString s;
    // The extra attribute makes the second rule win while valid is false. Qt does not restyle a
    // widget when a dynamic property changes, so it has to be repolished after valid is set.
    s += QStringLiteral("QLabel[kind=\"signatureLabel\"] { color: %1; font-size: %2px; "
                        "font-weight: bold; }\n"
                        "QLabel[kind=\"signatureLabel\"][valid=\"false\"] { color: %3; }\n")
                 .arg(cssColour(l.elementLabel))
                 .arg(l.elementLabelSize)
                 .arg(cssColour(l.elementInvalid));
    // Each arg call fills the lowest numbers still open, so the last one puts the disabled text in
    // %5 and the disabled fill in %6, although %6 comes first in the text.
    s += QStringLiteral("QPushButton[kind=\"signatureButton\"] { background: %1; color: %2; "
                        "font-size: %3px; border: none; border-radius: 4px; min-height: %4px; }\n"
                        "QPushButton[kind=\"signatureButton\"]:disabled { background: %6; "
                        "color: %5; }\n")
                 .arg(cssColour(l.buttonFill), cssColour(l.onButton))
                 .arg(l.buttonFontSize)
                 .arg(l.buttonHeight)
                 .arg(cssColour(l.buttonDisabledText), cssColour(l.buttonDisabledFill));
    s += QStringLiteral("QLabel[kind=\"signatureSigners\"], QLabel[kind=\"signatureComment\"] "
                        "{ color: %1; }\n")
                 .arg(cssColour(l.signerText));
    // The viewport is named as well because it paints its own background over that of the scroll
    // area.
    s += QStringLiteral("QScrollArea#signatureSignerScroll, QWidget#signatureSignerViewport { "
                        "background: transparent; border: none; }\n");
    // min-height counts the content alone: 28 + 2 × 10 padding + 2 × 1 border makes 50 px, level
    // with the lowest buttonHeight.
    s += QStringLiteral("QLabel[kind=\"signatoryBox\"] { color: %1; border: 1px solid %2; "
                        "border-radius: 4px; padding: 10px; min-height: 28px; }\n")
                 .arg(cssColour(l.signerText), cssColour(l.boxBorder));
    return s;
}

} // namespace tarvik
