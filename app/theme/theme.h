#pragma once

// The application's colours and sizes, in one table per theme. Screens take every colour and
// size from here, through the palette and the style sheet that applyTheme installs on the
// window, or from the table itself where they paint.

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace tarvik {

struct ThemeData
{
    QString name;
    bool dark = false;

    // Brand colours: `theme` online, `offlineTheme` while offline, so the colour shows the mode.
    QColor primary;
    QColor primaryDark;
    QColor primaryLight;
    QColor secondary;
    QColor error;
    QColor onPrimary;
    QColor onSecondary;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor onBackground;
    QColor pageBackground;
    QString fontFamily;
    int appBarHeight = 0;

    // Notices and dialogs, the same in both themes.
    QColor noticeSuccess;
    QColor noticeError;
    QColor noticeInfo;
    QColor onNotice;
    QColor noticeShadow;
    QColor dialogBarrier;
    QColor neutralButton; // grey buttons: cancel, return, save
    QColor onNeutralButton;

    int noticeFontSize = 0;
    int noticePaddingH = 0;
    int noticePaddingV = 0;
    int noticeShadowBlur = 0;
    int noticeShadowOffset = 0; // upwards
    int noticeSlideDistance = 0; // the overlay notice enters from this far below
    int noticeSlideMs = 0;
    int dialogRadius = 0;
    int dialogMargin = 0;
    int buttonRadius = 0;
    int dialogButtonWidth = 0;
    int dialogButtonHeight = 0;
    int dialogButtonGap = 0;
    int messageDialogHeight = 0;
    int messageDialogWidthPercent = 0; // of the window
    int busyIndicatorSize = 0;

    // Start screens: splash, maintenance, access denied.
    QColor splashIndicatorLayer; // the light layer behind the splash's busy indicator
    int splashLogoWidth = 0;
    int splashLogoHeight = 0;
    int splashLogoGap = 0; // logo to indicator
    int splashTextGap = 0; // indicator to text
    int splashIndicatorBox = 0;
    int splashIndicatorSize = 0;
    int splashTextSize = 0;
    int deniedImageWidth = 0;
    int deniedTitleGap = 0; // image to title
    int deniedTitleSize = 0;
    int deniedButtonGap = 0; // title to button
    int deniedButtonHeight = 0;
    int deniedButtonPaddingH = 0;
    int deniedMargin = 0; // from the window's edges
    QColor sidePanelBarrier; // behind the panel that adds equipment
};

// Each made once, at first use. The dark tables keep the brand colours and darken the surfaces.
const ThemeData &theme();
const ThemeData &offlineTheme();
const ThemeData &darkTheme();
const ThemeData &darkOfflineTheme();

QPalette paletteOf(const ThemeData &data);
QString styleSheetOf(const ThemeData &data);
// Installs the palette, the style sheet and the font on `root`; its children inherit them.
void applyTheme(QWidget &root, const ThemeData &data);

} // namespace tarvik
