/*
 * Turns the theme's tokens into sizes and colours, and those into one style sheet for the routine
 * element. The rules pick widgets mostly by their "kind" property, so a widget that doesn't set it
 * gets none of that styling. State properties such as "invalid", "pointable" or "ready" select a
 * second rule that changes only the colour. Qt does not restyle a widget when such a property
 * changes after the sheet was applied, so the code that changes it has to repolish the widget.
 */
#include "modules/gamme/gamme_form_look.h"

#include <QGuiApplication>

namespace tarvik {

GammeFormLook makeGammeFormLook(const ThemeData &t)
{
    GammeFormLook l;
    // A fixed pixel count, like markSize, progressHeight and stateFieldWidth below: these four
    // stay the same whatever the theme, while the other sizes follow its tokens.
    l.rowHeight = 75;
    l.touchTarget = t.touchTarget;
    l.gap = t.spaceS;
    l.margin = t.spaceM;
    l.fontSize = t.fontM;
    l.titleSize = t.fontL;
    l.markSize = 26;
    l.progressHeight = 300;
    l.stateFieldWidth = 180;
    l.text = t.textStrong;
    l.heading = t.accentText;
    l.titleValid = t.textStrong;
    l.titleInvalid = t.negative;
    l.line = t.line;
    l.fill = t.surface;
    l.markPointable = t.positive;
    l.markWaiting = t.iconMuted;
    l.addReady = t.textStrong;
    l.addWaiting = t.iconMuted;
    l.fieldText = t.inputText;
    l.fieldEmpty = t.placeholder;
    l.stopPoint = t.negative;
    return l;
}

Qt::Alignment gammeTextStart()
{
    // AlignAbsolute stops Qt from mirroring the flag again: in a right-to-left layout a plain
    // AlignRight would be swapped and land on the left.
    return Qt::AlignAbsolute | Qt::AlignVCenter
            | (QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::AlignRight
                                                                     : Qt::AlignLeft);
}

QString gammeFormStyle(const ThemeData &t)
{
    const GammeFormLook &l = gammeFormLook(t);
    QString s;
    // QColor::name() writes #rrggbb without the alpha, so a translucent token would be drawn
    // opaque here and in the rules below.
    s += QStringLiteral("QWidget[kind=\"gammeTable\"] { background: %1; }\n").arg(l.fill.name());
    s += QStringLiteral("QFrame[kind=\"gammeCell\"] { border-bottom: 1px solid %1; }\n")
                 .arg(l.line.name());
    s += QStringLiteral("QLabel[kind=\"gammeCellText\"] { color: %1; font-size: %2px; }\n")
                 .arg(l.text.name())
                 .arg(l.fontSize);
    s += QStringLiteral("QLineEdit[kind=\"gammeSearch\"] { color: %1; font-weight: bold; border: "
                        "none; background: transparent; font-size: %2px; min-height: %3px; }\n")
                 .arg(l.heading.name())
                 .arg(l.fontSize)
                 .arg(l.touchTarget);
    s += QStringLiteral("QLabel[kind=\"gammeHeading\"] { color: %1; font-weight: bold; }\n")
                 .arg(l.heading.name());
    s += QStringLiteral("QLabel[kind=\"gammeTitle\"] { color: %1; font-weight: 600; "
                        "font-size: %2px; }\n")
                 .arg(l.titleValid.name())
                 .arg(l.titleSize);
    // The extra attribute makes this selector more specific than the one above, so its colour wins
    // while the weight and size set there still apply.
    s += QStringLiteral("QLabel[kind=\"gammeTitle\"][invalid=\"true\"] { color: %1; }\n")
                 .arg(l.titleInvalid.name());
    // The two-string arg() fills %1 and %2 together, wherever they stand in the text; the next
    // calls then fill the lowest marker left. So markSize goes to %3, giving "font-size: 26px",
    // and touchTarget to both %4 places, which keeps the button square at its minimum size.
    s += QStringLiteral("QToolButton[kind=\"gammeMark\"] { border: none; background: transparent;"
                        " color: %1; font-size: %3px; min-width: %4px; min-height: %4px; }\n"
                        "QToolButton[kind=\"gammeMark\"][pointable=\"true\"] { color: %2; }\n")
                 .arg(l.markWaiting.name(), l.markPointable.name())
                 .arg(l.markSize)
                 .arg(l.touchTarget);
    s += QStringLiteral("QToolButton[kind=\"gammeAdd\"] { border: none; background: transparent;"
                        " color: %1; font-size: %3px; min-width: %4px; min-height: %4px; }\n"
                        "QToolButton[kind=\"gammeAdd\"][ready=\"true\"] { color: %2; }\n")
                 .arg(l.addWaiting.name(), l.addReady.name())
                 .arg(l.markSize)
                 .arg(l.touchTarget);
    // Their texts are glyphs of the icon font; a menu button shows no arrow beside its dots.
    s += QStringLiteral(
                 "QToolButton[kind=\"gammeMenu\"] { border: none; background: transparent;"
                 " color: %1; font-size: %2px; min-width: %3px; min-height: %3px; }\n"
                 "QToolButton[kind=\"gammeMenu\"]::menu-indicator { image: none; width: 0; }\n")
                 .arg(l.text.name())
                 .arg(l.titleSize)
                 .arg(l.touchTarget);
    // Three strings go in at once for %1 to %3, so touchTarget is left for %4 although %2 stands
    // last in the text.
    s += QStringLiteral("QPushButton[kind=\"gammeField\"] { text-align: left; color: %1; "
                        "border: 1px solid %3; border-radius: 4px; padding: 0 8px; "
                        "min-height: %4px; background: transparent; }\n"
                        "QPushButton[kind=\"gammeField\"][empty=\"true\"] { color: %2; }\n")
                 .arg(l.fieldText.name(), l.fieldEmpty.name(), l.line.name())
                 .arg(l.touchTarget);
    s += QStringLiteral("QLabel[kind=\"gammeNotice\"] { color: %1; font-size: %3px; }\n"
                        "QLabel[kind=\"gammeNotice\"][error=\"true\"] { color: %2; }\n")
                 .arg(l.text.name(), l.titleInvalid.name())
                 .arg(l.fontSize);
    // Matched by object name instead of "kind". The qproperty- line writes a Qt property called
    // "colour", which a plain QPushButton does not have, so the button must be of a subclass that
    // declares it.
    s += QStringLiteral("QPushButton#gammeRetry { qproperty-colour: %1; background: transparent; "
                        "border: 1px solid %1; border-radius: 4px; min-height: %2px; "
                        "padding: 0 %3px; }\n")
                 .arg(l.heading.name())
                 .arg(l.touchTarget)
                 .arg(l.margin);
    // A label's alignment is set through its property because style sheets ignore text-align on a
    // QLabel.
    s += QStringLiteral("QLabel[kind=\"gammeStopPoint\"] { color: %1; font-size: %2px; "
                        "min-width: %3px; qproperty-alignment: AlignCenter; }\n")
                 .arg(l.stopPoint.name())
                 .arg(l.markSize)
                 .arg(l.touchTarget);
    s += QStringLiteral("QLineEdit[kind=\"gammeInput\"], QComboBox[kind=\"gammeInput\"] { "
                        "min-height: %1px; }\n")
                 .arg(l.touchTarget);
    return s;
}

} // namespace tarvik
