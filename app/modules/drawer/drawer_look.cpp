/*
 * Maps theme tokens and fixed sizes to one record of measures and colours, then writes the parts a
 * style sheet can express as a Qt style sheet. Layout code such as the panels reads the record
 * directly, while the sheet reaches widgets through their object names and dynamic properties, so
 * a renamed widget silently loses its rules. The values come from the theme passed in, so the
 * sheet has to be produced again when the theme changes.
 */
#include "modules/drawer/drawer_look.h"

namespace tarvik {

DrawerLook makeDrawerLook(const ThemeData &t)
{
    DrawerLook l;
    // Literal numbers stay the same in every theme, while values read from t follow its tokens. A
    // field left out here would keep the zero from the struct.
    l.appBarHeight = 70;
    l.appBarPadding = t.spaceS;
    l.appBarButtonSize = t.touchTarget;
    l.appBarIconSize = 24;
    l.appBarTitleSize = t.font2xl;
    // The drawer and the gap add up to 304 + 56 = 360, the narrowest window that has room for
    // both.
    l.width = 304;
    l.minGap = 56;
    l.barHeight = 150;
    l.barMargin = t.spaceL;
    l.barGap = t.spaceS;
    l.logoSize = 54;
    l.nameSize = t.font2xl;
    l.companySize = t.fontMl;
    l.backSize = t.touchTarget;
    l.backMargin = 10;
    l.listTop = t.spaceS;
    l.listEnd = t.spaceL;
    l.rowHeight = t.touchTarget;
    l.rowRadius = 20;
    l.rowGap = t.spaceM;
    l.rowFontSize = t.fontM;
    l.iconMargin = t.spaceL;
    l.iconSize = 24;
    l.scrollWidth = 6;
    l.dividerWidth = 150;
    l.dividerThickness = 1;
    l.dividerGap = t.spaceXs;
    l.logoutWidth = 180;
    l.logoutMargin = t.spaceXl;
    l.logoutRadius = t.radiusPill;
    l.logoutPadding = t.spaceM;
    l.logoutFontSize = t.fontM;
    // Read by LeftPanel: a 1000 wide window gets a 750 wide panel, which slides for 300 ms.
    l.panelPercent = 75;
    l.panelMs = 300;
    l.panelGap = t.spaceM;
    l.panelSide = 30;
    // LanguageDialog picks the first share on mobile widths and the second otherwise, then adds
    // the padding on both sides.
    l.languageMobilePercent = 80;
    l.languageWidthPercent = 50;
    l.languageTileHeight = t.touchTarget;
    l.languageGap = 30;
    l.languageButtonWidth = 150;
    l.languageButtonHeight = t.touchTarget;
    l.languageDialogPadding = t.spaceM;
    l.languageDialogRadius = t.radiusS;
    l.warningGap = t.spaceS;
    l.warningHeadlineSize = t.fontL;
    l.warningDetailSize = t.fontM;
    l.fill = t.surface;
    l.text = t.textStrong;
    l.icon = t.iconMuted;
    l.selected = t.subtleFill;
    l.divider = t.line;
    l.barrier = t.dialogBarrier;
    l.bar = t.primary;
    l.onBar = t.onPrimary;
    l.nameText = t.onPrimary;
    l.companyText = t.onPrimaryMuted;
    l.logoutFill = t.subtleFill;
    l.logoutText = t.textStrong;
    l.languageSelected = t.selectedFill;
    l.pendingIcon = t.accentText;
    l.barFont = t.monoFontFamily;
    return l;
}

QString drawerStyle(const ThemeData &theme)
{
    const DrawerLook &l = drawerLook(theme);
    QString s;
    s += QStringLiteral("QFrame#appBar { background: %1; }\n").arg(cssColour(l.bar));
    s += QStringLiteral("QWidget#page QLabel#appBarTitle { color: %1; font-size: %2px; "
                        "font-weight: 500; }\n")
                 .arg(cssColour(l.onBar))
                 .arg(l.appBarTitleSize);
    // The qproperty- prefix writes a Q_PROPERTY when the widget is polished, so the toggle needs a
    // barColour property for this to take effect.
    s += QStringLiteral("QAbstractButton#drawerToggle { qproperty-barColour: %1; }\n")
                 .arg(cssColour(l.onBar));
    // LeftPanel and LanguageDialog set two of these names on themselves, so the names must change
    // in both places.
    s += QStringLiteral("QWidget#drawerBarrier, QWidget#leftPanelBarrier, "
                        "QWidget#languageBarrier { background: %1; }\n")
                 .arg(cssColour(l.barrier));
    s += QStringLiteral("QFrame#navigationDrawer, QFrame#drawerPanel { background: %1; }\n")
                 .arg(cssColour(l.fill));
    s += QStringLiteral("QWidget#drawerList, QScrollArea#drawerScroll { background: %1; }\n")
                 .arg(cssColour(l.fill));
    s += QStringLiteral("QFrame#drawerBar { background: %1; }\n").arg(cssColour(l.bar));
    // The two-argument arg() fills %1 and %2 in one pass, leaving %3 for the size; the family is
    // quoted because its name may contain spaces.
    s += QStringLiteral("QFrame#drawerBar QLabel#drawerName { color: %1; font-family: \"%2\"; "
                        "font-size: %3px; }\n")
                 .arg(cssColour(l.nameText), l.barFont)
                 .arg(l.nameSize);
    s += QStringLiteral("QFrame#drawerBar QLabel#drawerCompany { color: %1; font-family: \"%2\"; "
                        "font-size: %3px; }\n")
                 .arg(cssColour(l.companyText), l.barFont)
                 .arg(l.companySize);
    s += QStringLiteral("QPushButton#drawerBack { background: transparent; border: none; "
                        "color: %1; }\n")
                 .arg(cssColour(l.nameText));
    s += QStringLiteral("QWidget#drawerRow { qproperty-selectedFill: %1; }\n")
                 .arg(cssColour(l.selected));
    s += QStringLiteral("QWidget#drawerRow QLabel#drawerRowLabel, QWidget#drawerRow "
                        "QLabel#drawerRowBold { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(l.text))
                 .arg(l.rowFontSize);
    s += QStringLiteral("QWidget#drawerRow QLabel#drawerRowBold { font-weight: 700; }\n");
    s += QStringLiteral("QWidget#drawerRow QLabel#drawerRowIcon { color: %1; }\n")
                 .arg(cssColour(l.icon));
    // The arguments go to %1 to %4 in call order: 6 px width, colour, radius 6 / 2 = 3 for round
    // ends, and a row's height as the shortest handle. Zero-height lines remove the arrow buttons.
    s += QStringLiteral("QScrollArea#drawerScroll QScrollBar:vertical { background: transparent; "
                        "width: %1px; margin: 0; }\n"
                        "QScrollArea#drawerScroll QScrollBar::handle:vertical { background: %2; "
                        "border-radius: %3px; min-height: %4px; }\n"
                        "QScrollArea#drawerScroll QScrollBar::add-line:vertical, "
                        "QScrollArea#drawerScroll QScrollBar::sub-line:vertical { height: 0; }\n"
                        "QScrollArea#drawerScroll QScrollBar::add-page:vertical, "
                        "QScrollArea#drawerScroll QScrollBar::sub-page:vertical { background: "
                        "transparent; }\n")
                 .arg(l.scrollWidth)
                 .arg(cssColour(l.divider))
                 .arg(l.scrollWidth / 2)
                 .arg(l.rowHeight);
    s += QStringLiteral("QFrame#drawerDivider { background: %1; border: none; }\n")
                 .arg(cssColour(l.divider));
    // With a padding of 12 and a 16 px font, the cap is (24 + 16) / 2 = 20, which replaces any
    // larger pill radius.
    s += QStringLiteral("QPushButton#drawerLogout { background: %1; color: %2; border: none; "
                        "border-radius: %3px; padding: %4px 0; font-size: %5px; }\n")
                 .arg(cssColour(l.logoutFill), cssColour(l.logoutText))
                 // A radius beyond half the height would not be drawn at all.
                 .arg(qMin(l.logoutRadius, (2 * l.logoutPadding + l.logoutFontSize) / 2))
                 .arg(l.logoutPadding)
                 .arg(l.logoutFontSize);
    // The extra attribute selector makes this rule more specific than the general icon rule, so it
    // wins for pending rows.
    s += QStringLiteral("QWidget#drawerRow[rowKind=\"pending\"] QLabel#drawerRowIcon { color: "
                        "%1; }\n")
                 .arg(cssColour(l.pendingIcon));
    s += QStringLiteral("QLabel#logoutWarningHeadline { font-size: %1px; font-weight: 700; }\n"
                        "QLabel#logoutWarningDetail { font-size: %2px; }\n")
                 .arg(l.warningHeadlineSize)
                 .arg(l.warningDetailSize);
    s += QStringLiteral("QFrame#languageDialog { background: %1; border-radius: %2px; }\n")
                 .arg(cssColour(l.fill))
                 .arg(l.languageDialogRadius);
    // Transparent backgrounds let the card's fill and rounded corners show behind the tiles.
    s += QStringLiteral("QWidget#languageList, QScrollArea#languageScroll { background: "
                        "transparent; }\n");
    s += QStringLiteral("QFrame#languageDialog QLabel#languageTile { color: %1; font-size: %2px; "
                        "}\n")
                 .arg(cssColour(l.text))
                 .arg(l.rowFontSize);
    // The bool that LanguagePicker::choose() sets compares as the string true here.
    s += QStringLiteral("QFrame#languageDialog QLabel#languageTile[selected=\"true\"] { "
                        "background: %1; }\n")
                 .arg(cssColour(l.languageSelected));
    return s;
}

} // namespace tarvik
