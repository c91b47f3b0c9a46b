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

    // Trees: the tree view, the tree picker and the tree fields.
    QColor treeBranchLabel; // parents' labels
    QColor treeExpander;
    QColor treeOnSelected; // expander, label and marks on the selected row
    QColor treeCompletedLabel;
    QColor treeCompletedMark;
    QColor treeFieldBorder;
    QColor treeFieldLabel;
    QColor treeFieldInvalid;
    QColor treeSheetBarrier;
    QColor treeSheetDragBar;
    int treeLabelFontSize = 0;
    int treeRowSpacing = 0; // above and below a label, single choice
    int treeRowSpacingMultiple = 0;
    int treeLevelIndent = 0;
    int treeExpanderSize = 0;
    int treeExpandMs = 0;
    int treeSuffixWidth = 0;
    int treeSuffixIconSize = 0;
    int treeSheetInset = 0;
    int treeSheetRadius = 0;
    int treeSheetHeightPercent = 0; // of the window
    int treeFieldRadius = 0;
    int treeFieldHeight = 0;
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
