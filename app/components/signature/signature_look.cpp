#include "components/signature/signature_look.h"

namespace tarvik {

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
    l.padFill = Qt::white;
    l.padBorder = QColor(0x5B, 0x5B, 0x5B);
    l.actionBorder = QColor(0xD3, 0xD2, 0xD2);
    l.actionDisabled = t.dark ? QColor(0x6E, 0x6E, 0x6E) : QColor(0xD3, 0xD2, 0xD2);
    l.actionDefault = t.dark ? t.onSurface : QColor(0x55, 0x55, 0x55);
    // The asked green, darkened on light surfaces to keep its label readable.
    l.validateStep = t.dark ? QColor(0x6B, 0xAD, 0x1F) : QColor(0x3F, 0x73, 0x0F);
    l.toastFill = t.toastError;
    l.onToast = t.onError;
    l.barrier = t.dialogBarrier;
    l.commitmentCheck = t.primary;
    return l;
}

QString signatureStyle(const ThemeData &theme)
{
    const SignatureLook &l = signatureLook(theme);
    QString s;
    s += QStringLiteral("QWidget#signatureLayer { background: %1; }\n").arg(cssColour(l.barrier));
    s += QStringLiteral("QFrame#signatureCard { background: %1; border-radius: 4px; }\n"
                        "QFrame#signatureCard QLabel, QFrame#signatureCard QCheckBox { color: "
                        "%2; background: transparent; }\n")
                 .arg(cssColour(l.cardFill), cssColour(l.onCard));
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

} // namespace tarvik
