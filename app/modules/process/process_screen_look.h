#pragma once

// The process screen's look, from the theme's tokens: the content's margins, the note of work
// kept on the device, the connectivity banner, the configuration error and the tab bar of a
// multi-tab step.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct ProcessScreenLook
{
    int contentMargin = 0;
    // Above the content when the capture progress shows.
    int captureTopMargin = 0;
    // Between the chat button and the page's edge.
    int chatMargin = 0;
    int sidePadding = 0;
    int bannerPadding = 0;
    int bannerFontSize = 0;
    int tabBarHeight = 0;
    int tabGap = 0; // between the tab bar and the tab's form
    int tabPadding = 0;
    int tabFontSize = 0;
    // The step's action bar: gaps between its views in a column and in a row, the width of a
    // button in a row, and the buttons' height (a touch target).
    int footerColumnGap = 0;
    int footerRowGap = 0;
    int footerRowWidth = 0;
    int footerButtonHeight = 0;
    // The process's number and name under the step tabs.
    int titlePadding = 0;
    int titleFontSize = 0;
    int noteRadius = 0;

    QColor bannerFill;
    QColor onBanner;
    // The note that work waits on the device.
    QColor keptText;
    QColor errorFill;
    QColor onError;
    QColor tabText;
    QColor finishedTabText;
    QColor tabMark;
    // The step's forward and custom actions: an enabled action never looks grey, the kit's
    // disabled grey is kept for those that cannot run.
    QColor actionFill;
    QColor onAction;
    // Why an action of the bar cannot run.
    QColor reasonText;
    QColor titleFill;
    QColor onTitle;
    // The note that the shown step can no longer be changed.
    QColor noteFill;
    QColor noteBorder;
    QColor onNote;
};

ProcessScreenLook makeProcessScreenLook(const ThemeData &theme);
inline const ProcessScreenLook &processScreenLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeProcessScreenLook);
}
// With the process form's rules.
QString processScreenStyle(const ThemeData &theme);

} // namespace tarvik
