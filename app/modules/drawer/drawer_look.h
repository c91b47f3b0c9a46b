#pragma once

// The navigation drawer's look (the signed-in frame's top bar, the drawer, its panels and the
// language dialog), computed from the theme's tokens. The frame and each overlay the drawer opens
// over the window set the fragment on themselves.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct DrawerLook
{
    int appBarHeight = 0;
    int appBarPadding = 0;
    int appBarButtonSize = 0;
    int appBarIconSize = 0;
    int appBarTitleSize = 0;
    int width = 0;
    int minGap = 0; // the screen left visible beside the drawer
    int barHeight = 0;
    int barMargin = 0;
    int barGap = 0; // logo to texts
    int logoSize = 0;
    int nameSize = 0;
    int companySize = 0;
    int backSize = 0;
    int backMargin = 0;
    int listTop = 0;
    int listEnd = 0;
    int rowHeight = 0;
    int rowRadius = 0;
    int rowGap = 0; // icon to label
    int rowFontSize = 0;
    int iconMargin = 0;
    int iconSize = 0;
    int scrollWidth = 0;
    int dividerWidth = 0;
    int dividerThickness = 0;
    int dividerGap = 0;
    int logoutWidth = 0;
    int logoutMargin = 0;
    int logoutRadius = 0;
    int logoutPadding = 0;
    int logoutFontSize = 0;
    int panelPercent = 0; // of the window
    int panelMs = 0;
    int panelGap = 0;
    int panelSide = 0;
    int languageMobilePercent = 0; // of the window
    int languageWidthPercent = 0;
    int languageTileHeight = 0;
    int languageGap = 0;
    int languageButtonWidth = 0;
    int languageButtonHeight = 0;
    int languageDialogPadding = 0;
    int languageDialogRadius = 0;
    int warningGap = 0; // between the logout warning's lines
    int warningHeadlineSize = 0;
    int warningDetailSize = 0;

    QColor fill;
    QColor text;
    QColor icon;
    QColor selected; // the current menu entry
    QColor divider;
    QColor barrier; // over the screen while the drawer is open
    QColor bar; // the app bar and the drawer's head
    QColor onBar;
    QColor nameText;
    QColor companyText;
    QColor logoutFill;
    QColor logoutText;
    QColor languageSelected;
    QColor pendingIcon; // the entry of the work still on the device
    QString barFont; // the names in the drawer's head
};

DrawerLook makeDrawerLook(const ThemeData &theme);
inline const DrawerLook &drawerLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeDrawerLook);
}
QString drawerStyle(const ThemeData &theme);

} // namespace tarvik
