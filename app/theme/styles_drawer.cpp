/*
 * Writes the drawer's part of the application's style sheet as text, filling colours and sizes
 * from the theme into one rule after another. The rules reach widgets by object name and Qt
 * property, so renaming either in a widget silently drops its styling. The function keeps no
 * state, so a changed theme needs a new call and the result set again.
 */
#include "theme/styles_drawer.h"

#include "theme/theme.h"

namespace tarvik {

QString drawerStyles(const ThemeData &t)
{
    QString s;
    s += QStringLiteral("QFrame#appBar { background: %1; }\n").arg(cssColour(t.primary));
    // QString::arg fills the lowest-numbered marker left, so the calls must follow the numbering:
    // the colour takes %1, then the size takes %2.
    s += QStringLiteral("QWidget#page QLabel#appBarTitle { color: %1; font-size: %2px; "
                        "font-weight: 500; }\n")
                 .arg(cssColour(t.onPrimary))
                 .arg(t.appBarTitleSize);
    // A qproperty- entry sets a Qt property of the widget, so drawerToggle must declare barColour
    // under exactly this name.
    s += QStringLiteral("QAbstractButton#drawerToggle { qproperty-barColour: %1; }\n")
                 .arg(cssColour(t.onPrimary));
    s += QStringLiteral("QWidget#drawerBarrier, QWidget#leftPanelBarrier, "
                        "QWidget#languageBarrier { background: %1; }\n")
                 .arg(cssColour(t.drawerBarrier));
    s += QStringLiteral("QFrame#navigationDrawer, QFrame#drawerPanel { background: %1; }\n")
                 .arg(cssColour(t.drawerFill));
    // The list and its scroll area get the panel's own fill, so that no other background shows
    // inside the drawer.
    s += QStringLiteral("QWidget#drawerList, QScrollArea#drawerScroll { background: %1; }\n")
                 .arg(cssColour(t.drawerFill));
    s += QStringLiteral("QFrame#drawerBar { background: %1; }\n").arg(cssColour(t.primary));
    s += QStringLiteral("QFrame#drawerBar QLabel#drawerName { color: %1; font-family: \"%2\"; "
                        "font-size: %3px; }\n")
                 .arg(cssColour(t.drawerNameText), t.drawerBarFont)
                 .arg(t.drawerNameSize);
    s += QStringLiteral("QFrame#drawerBar QLabel#drawerCompany { color: %1; font-family: \"%2\"; "
                        "font-size: %3px; }\n")
                 .arg(cssColour(t.drawerCompanyText), t.drawerBarFont)
                 .arg(t.drawerCompanySize);
    s += QStringLiteral("QPushButton#drawerBack { background: transparent; border: none; "
                        "color: %1; }\n")
                 .arg(cssColour(t.drawerNameText));
    s += QStringLiteral("QWidget#drawerRow { qproperty-selectedFill: %1; }\n")
                 .arg(cssColour(t.drawerSelected));
    // Both label names share colour and size here; the next rule adds only the weight for the bold
    // one.
    s += QStringLiteral("QWidget#drawerRow QLabel#drawerRowLabel, QWidget#drawerRow "
                        "QLabel#drawerRowBold { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(t.drawerText))
                 .arg(t.drawerRowFontSize);
    s += QStringLiteral("QWidget#drawerRow QLabel#drawerRowBold { font-weight: 700; }\n");
    s += QStringLiteral("QWidget#drawerRow QLabel#drawerRowIcon { color: %1; }\n")
                 .arg(cssColour(t.drawerIcon));
    // The handle's radius is half the width in whole pixels, so a width of 6 gives 3 and 7 also
    // gives 3. Its minimum height is one drawer row, which keeps it easy to grab in a long list.
    // Zero-height line controls remove the arrow buttons.
    s += QStringLiteral("QScrollArea#drawerScroll QScrollBar:vertical { background: transparent; "
                        "width: %1px; margin: 0; }\n"
                        "QScrollArea#drawerScroll QScrollBar::handle:vertical { background: %2; "
                        "border-radius: %3px; min-height: %4px; }\n"
                        "QScrollArea#drawerScroll QScrollBar::add-line:vertical, "
                        "QScrollArea#drawerScroll QScrollBar::sub-line:vertical { height: 0; }\n"
                        "QScrollArea#drawerScroll QScrollBar::add-page:vertical, "
                        "QScrollArea#drawerScroll QScrollBar::sub-page:vertical { background: "
                        "transparent; }\n")
                 .arg(t.drawerScrollWidth)
                 .arg(cssColour(t.drawerDivider))
                 .arg(t.drawerScrollWidth / 2)
                 .arg(t.drawerRowHeight);
    s += QStringLiteral("QFrame#drawerDivider { background: %1; border: none; }\n")
                 .arg(cssColour(t.drawerDivider));
    // The radius is capped at half of the text size plus both paddings: with padding 12 and font
    // size 16 the cap is (24 + 16) / 2 = 20, so a radius of 30 becomes 20 while 8 stays 8.
    s += QStringLiteral("QPushButton#drawerLogout { background: %1; color: %2; border: none; "
                        "border-radius: %3px; padding: %4px 0; font-size: %5px; }\n")
                 .arg(cssColour(t.drawerLogoutFill), cssColour(t.drawerLogoutText))
                 // A radius beyond half the height would not be drawn at all.
                 .arg(qMin(t.drawerLogoutRadius,
                           (2 * t.drawerLogoutPadding + t.drawerLogoutFontSize) / 2))
                 .arg(t.drawerLogoutPadding)
                 .arg(t.drawerLogoutFontSize);
    s += QStringLiteral("QFrame#languageDialog { background: %1; border-radius: %2px; }\n")
                 .arg(cssColour(t.drawerFill))
                 .arg(t.languageDialogRadius);
    // Transparent, so that the dialog's fill and rounded corners stay visible behind the list.
    s += QStringLiteral("QWidget#languageList, QScrollArea#languageScroll { background: "
                        "transparent; }\n");
    s += QStringLiteral("QFrame#languageDialog QLabel#languageTile { color: %1; font-size: %2px; "
                        "}\n")
                 .arg(cssColour(t.drawerText))
                 .arg(t.drawerRowFontSize);
    // Adds only a background to the tile rule above. It matches on the Qt property "selected";
    // after that property changes, the tile must be polished again before the new look appears.
    s += QStringLiteral("QFrame#languageDialog QLabel#languageTile[selected=\"true\"] { "
                        "background: %1; }\n")
                 .arg(cssColour(t.languageSelected));
    return s;
}

} // namespace tarvik
