/*
 * Derives the sizes and colours of the equipment screens from the theme, writes them into one
 * style sheet, and builds the small widgets those screens share. The style rules find their
 * widgets by object name or by the "kind" and "glyph" properties, so the builders and the
 * selectors must keep using the same strings. The sheet is assembled from three separately filled
 * parts: the general rules, the map rules and the button rules.
 */
#include "modules/equipment/equipment_look.h"

#include "components/core/tarvik_icons.h"
#include "components/kit_look.h"
#include "components/shared/buttons.h"
#include "core/translation_service.h"
#include "modules/equipment/equipment_names.h"
#include "theme/equipment_colours.h"

#include <QGuiApplication>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

// Several fields share one theme value: rows are as high as a touch target, and a bar without its
// own colour takes the divider's. Changing such a theme value moves all the fields that read it.
EquipmentLook makeEquipmentLook(const ThemeData &t)
{
    EquipmentLook l;
    l.sideInset = t.spaceM;
    l.rowGap = t.spaceS;
    l.sectionGap = t.spaceL;
    l.rowHeight = t.touchTarget;
    l.progressSize = t.space3xl;
    l.barWidth = t.spaceM;
    // The bar height is the one size here that does not follow the theme.
    l.barHeight = 32;
    l.fontSize = t.fontM;
    l.titleSize = t.fontL;
    l.treeIndent = t.spaceL;
    l.touchTarget = t.touchTarget;
    l.text = t.textStrong;
    l.muted = t.textFaint;
    l.heading = t.accentText;
    l.divider = t.line;
    l.fill = t.surface;
    l.selectedFill = t.subtleFill;
    l.barFallback = t.line;
    return l;
}

namespace {

// The map and location tabs, the glyph buttons and the image field.
QString mapStyle(const ThemeData &t, const EquipmentLook &l)
{
    // The map overlay uses the fill colour at 70 % opacity, so what lies beneath it still shows
    // through.
    QColor veil = l.fill;
    veil.setAlphaF(0.7f);
    // Each arg call fills the lowest numbered places still open, so the calls must stay in the
    // order of the numbers. A number used twice, such as %5 or %8, is filled everywhere at once,
    // and %10 is read as ten, not as %1 followed by a zero. A new value in the middle means
    // renumbering those after it.
    return QStringLiteral(
                   "QToolButton[glyph=\"true\"], QLabel#equipmentGlyph {"
                   " font-family: \"%1\"; font-size: %2px; color: %3; }"
                   "QLabel#equipmentHeading { color: %4; font-weight: bold; font-size: %5px; }"
                   "QFrame#equipmentDivider { background: %6; border: none; }"
                   "QLabel#equipmentMapMessage, QLabel#equipmentPicture { color: %7;"
                   " background: %8; padding: %9px; }"
                   "QWidget#equipmentMapOverlay { background: %10; }"
                   "QWidget#equipmentMapCard { border: 1px solid %6; border-radius: %11px;"
                   " background: %8; }"
                   "QWidget#equipmentMapTab, QWidget#equipmentLocationTab { background: %8; }"
                   "QLabel#equipmentFailureText { color: %12; font-size: %5px; }"
                   "QToolButton#pinFilterButton { font-family: \"%1\"; font-size: %13px;"
                   " color: %14; background: %15; border: none; border-radius: %16px; }"
                   "QToolButton#pinFilterButton[filtering=\"true\"] { background: %17;"
                   " color: %18; }")
            .arg(QStringLiteral("TarvikIcons"))
            .arg(t.fontL + 6)
            .arg(l.heading.name(), l.heading.name())
            .arg(l.fontSize)
            .arg(l.divider.name(), l.text.name(), l.selectedFill.name())
            .arg(l.sideInset)
            .arg(veil.name(QColor::HexArgb))
            .arg(t.spaceS)
            .arg(t.negative.name())
            .arg(t.fontL)
            .arg(t.onPrimary.name(), t.primary.name())
            .arg(l.touchTarget / 2)
            .arg(pinFilterActiveColour().name(), pinFilterActiveText().name());
}

} // namespace

// The selectors use the same name constants that are given to the buttons, so a renamed constant
// keeps both in step. The "qproperty-colour" entry sets the widget's Qt property "colour" from the
// sheet, which an ordinary "color" rule would not do.
QString equipmentButtonStyle(const ThemeData &t)
{
    return QStringLiteral("QPushButton#%1, QPushButton#%2 { background: %3; border: 1px solid %4;"
                          " border-radius: %5px; padding: 0; qproperty-colour: %6; }"
                          "QPushButton#%1:disabled, QPushButton#%2:disabled { color: %7; }")
            .arg(QString::fromLatin1(kEquipmentRetryName),
                 QString::fromLatin1(kEquipmentDetailButtonName), cssColour(t.outlineButtonFill),
                 cssColour(t.outlineButtonBorder))
            .arg(kitLook(t).outlineButtonRadius)
            .arg(cssColour(equipmentLook(t).heading), cssColour(t.onButtonDisabled));
}

// The places are filled before the other two parts are appended. Those parts arrive already filled
// and number their own places from %1, so joining the raw texts first would mix up the values. The
// scroller is twice the touch target wide, for example 96 px for a target of 48, which leaves a
// full target for each of its two arrows.
QString equipmentStyle(const ThemeData &t)
{
    const EquipmentLook &l = equipmentLook(t);
    return QStringLiteral(
                   "QTreeView[kind=\"equipmentTree\"], QListView[kind=\"equipmentList\"] {"
                   " background: %1; color: %2; border: none; font-size: %3px; }"
                   "QTreeView[kind=\"equipmentTree\"]::item:selected,"
                   " QListView[kind=\"equipmentList\"]::item:selected {"
                   " background: %4; color: %2; }"
                   "QListView[kind=\"equipmentList\"]::item { border-bottom: 1px solid %5; }"
                   "QLabel[kind=\"equipmentRecordTitle\"], QLabel#equipmentTitle {"
                   " color: %6; font-weight: bold; font-size: %7px; }"
                   "QLabel[kind=\"equipmentSurveyLabel\"], QLabel[kind=\"equipmentNote\"] {"
                   " color: %2; }"
                   "QTabBar[kind=\"equipmentTabs\"]::tab { min-height: %8px; padding: 0 %9px;"
                   " color: %2; background: %1; border: none; }"
                   "QTabBar[kind=\"equipmentTabs\"]::tab:selected {"
                   " color: %6; border-bottom: 2px solid %6; }"
                   // A phone shows the tabs a few at a time: the arrows are touch targets too.
                   "QTabBar[kind=\"equipmentTabs\"]::scroller { width: %10px; }"
                   "QTabBar[kind=\"equipmentTabs\"] QToolButton { min-width: %8px;"
                   " color: %2; background: %1; border: none; }"
                   "QWidget#equipmentSurveyBody, QWidget#equipmentGeneralBody, "
                   "QWidget#equipmentBar {"
                   " background: %1; }"
                   "QScrollArea[kind=\"equipmentScroll\"] { background: %1; border: none; }"
                   "QToolButton[kind=\"equipmentAction\"] { min-width: %8px; min-height: %8px;"
                   " color: %6; border: none; background: transparent; }")
                   .arg(l.fill.name(), l.text.name())
                   .arg(l.fontSize)
                   .arg(l.selectedFill.name(), l.divider.name(), l.heading.name())
                   .arg(l.titleSize)
                   .arg(l.touchTarget)
                   .arg(l.sideInset)
                   .arg(2 * l.touchTarget)
            + mapStyle(t, l) + equipmentButtonStyle(t);
}

// The two properties pick separate rules: "kind" gives the flat button with its minimum size,
// "glyph" gives the icon font and its size. Without the second, the text set below would be drawn
// in the ordinary font and not as an icon.
QToolButton *equipmentGlyphButton(const QString &glyph, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setProperty("kind", QStringLiteral("equipmentAction"));
    b->setProperty("glyph", true);
    b->setText(QString(TarvikIcons::getIconData(glyph)));
    b->setToolTip(tip);
    // The button's text is a bare glyph, so the tip also serves as the name that screen readers
    // announce.
    b->setAccessibleName(tip);
    b->setCursor(Qt::PointingHandCursor);
    // The size is set on the widget as well, so the touch target holds even where the style sheet
    // is not applied.
    const int side = equipmentLook().touchTarget;
    b->setMinimumSize(side, side);
    return b;
}

// The arrow points to where reading starts: left in left-to-right layouts, right in right-to-left
// ones. The direction is read once, at creation, so a button built before a change of direction
// keeps its old arrow.
QToolButton *equipmentBackButton(QWidget *parent)
{
    return equipmentGlyphButton(QGuiApplication::isRightToLeft()
                                        ? QStringLiteral("icon-fleche-droite")
                                        : QStringLiteral("icon-fleche-gauche"),
                                uiText(u"Retour"), parent);
}

// The message stands above the button, and the callback is moved into the button, which runs it.
// The object names set here are what the style sheet uses to colour the text and shape the button.
QWidget *equipmentRetryBox(const QString &message, std::function<void()> retry, QWidget *parent,
                           bool centred)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(kEquipmentFailureName));
    auto *column = new QVBoxLayout(box);
    const EquipmentLook &look = equipmentLook();
    column->setContentsMargins(0, look.sectionGap, 0, look.sectionGap);
    column->setSpacing(look.rowGap);
    // This stretch and its twin at the end share the spare height equally, which centres the
    // content; without them the column gets no stretch of its own. Both must be added under the
    // same condition.
    if (centred)
        column->addStretch(1);
    auto *text = new QLabel(message, box);
    text->setObjectName(QStringLiteral("equipmentFailureText"));
    text->setAlignment(Qt::AlignCenter);
    // Wrapping lets a long or translated message grow downwards instead of forcing the box wider
    // than a phone.
    text->setWordWrap(true);
    column->addWidget(text);
    auto *again
            = new OutlineButton(uiText(u"Réessayer"), QChar(), look.heading, std::move(retry), box);
    again->setObjectName(QString::fromLatin1(kEquipmentRetryName));
    // The alignment keeps the button at its own width; without it the column would stretch it
    // across the whole box.
    column->addWidget(again, 0, Qt::AlignHCenter);
    if (centred)
        column->addStretch(1);
    return box;
}

} // namespace tarvik
