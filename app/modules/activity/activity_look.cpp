/*
 * Turns a theme into the look of the activity screens, first as numbers and colours, then as one
 * style sheet. activityStyle() takes its values from activityLook(), which hands
 * makeActivityLook() to lookOf(), so a size changed here reaches the style sheet too. The rules
 * pick widgets by their dynamic property "kind", which activityGlyphButton() sets on its buttons,
 * so the strings on both sides must match exactly.
 */
#include "modules/activity/activity_look.h"

#include "components/core/tarvik_icons.h"
#include "core/translation_service.h"

#include <QGuiApplication>
#include <QLabel>
#include <QToolButton>

namespace tarvik::activity_setup {

ActivityLook makeActivityLook(const ThemeData &t)
{
    ActivityLook l;
    l.sideInset = t.spaceM;
    l.gap = t.spaceS;
    // The bar, header, row, glyph and dialog sizes are fixed pixels, the same in each theme,
    // unlike the spacings, text sizes and touch target.
    l.barHeight = 70;
    l.headerHeight = 45;
    l.headerDesktopHeight = 60;
    l.rowHeight = 60;
    l.glyphSize = 24;
    l.touchTarget = t.touchTarget;
    l.fontSize = t.fontM;
    l.titleSize = t.fontL;
    l.dialogWidth = 400;
    l.emptyAddWidth = 30;
    l.text = t.textStrong;
    l.muted = t.iconMuted;
    l.heading = t.accentText;
    l.divider = t.line;
    l.fill = t.surface;
    l.onBar = t.onPrimary;
    l.error = t.negative;
    return l;
}

QString activityStyle(const ThemeData &t)
{
    const ActivityLook &l = activityLook(t);
    // Markers are filled lowest number first, wherever they stand in the text: the three-colour
    // call takes %1 to %3, then fontSize takes %4, muted %5, glyphSize %6, and so on to error at
    // %11. A new value therefore needs its arg() at the matching place in the chain.
    return QStringLiteral("QWidget[kind=\"activityList\"] { background: %1; }"
                          "QFrame[kind=\"activityRow\"] { background: %1; border: none; }"
                          "QFrame[kind=\"activityEquipmentRow\"] { background: %1; border: none;"
                          " border-bottom: 1px solid %3; }"
                          "QLabel[kind=\"activityName\"] { color: %2; font-size: %4px; }"
                          "QLabel[kind=\"activityGlyph\"] { color: %5; font-size: %6px; }"
                          "QToolButton[kind=\"activityBarButton\"] { color: %7; border: none;"
                          " background: transparent; font-size: %6px; min-width: %8px;"
                          " min-height: %8px; }"
                          "QToolButton[kind=\"activityRowMenu\"] { color: %5; border: none;"
                          " background: transparent; font-size: %6px; min-width: %8px;"
                          " min-height: %8px; }"
                          "QToolButton[kind=\"activityRowMenu\"]::menu-indicator { image: none; }"
                          "QLabel[kind=\"activityHeading\"] { color: %9; font-size: %10px;"
                          " font-weight: bold; }"
                          "QToolButton[kind=\"activityAdd\"] { color: %9; border: none;"
                          " background: transparent; font-size: %6px; min-width: %8px;"
                          " min-height: %8px; }"
                          "QToolButton[kind=\"activityAdd\"][inert=\"true\"] { color: %5; }"
                          "QFrame[kind=\"activityDivider\"] { background: %3; border: none; }"
                          "QLabel[kind=\"activityFieldError\"] { color: %11; }"
                          "QLineEdit[kind=\"activityDialogField\"] { min-height: %8px; }")
            .arg(l.fill.name(), l.text.name(), l.divider.name())
            .arg(l.fontSize)
            .arg(l.muted.name())
            .arg(l.glyphSize)
            .arg(l.onBar.name())
            .arg(l.touchTarget)
            .arg(l.heading.name())
            .arg(l.titleSize)
            .arg(l.error.name());
}

QToolButton *activityGlyphButton(const QString &glyph, const QString &tip, const QString &kind,
                                 QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setProperty("kind", kind);
    // The button rules above set a font size but no family, so the icon family has to come from
    // here for the character to show as an icon.
    button->setFont(QFont(TarvikIcons::fontFamily()));
    button->setText(QString(TarvikIcons::getIconData(glyph)));
    button->setToolTip(tip);
    // The text is a glyph character that a screen reader cannot speak usefully, so the tip doubles
    // as the name.
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton *activityBackButton(QWidget *parent)
{
    // The direction is read once, at creation. The caller connects the click.
    return activityGlyphButton(QGuiApplication::isRightToLeft()
                                       ? QStringLiteral("icon-fleche-droite")
                                       : QStringLiteral("icon-fleche-gauche"),
                               uiText(u"Retour"), QStringLiteral("activityBarButton"), parent);
}

} // namespace tarvik::activity_setup
