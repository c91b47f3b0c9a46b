#pragma once

// The kit's own sizes, computed once from the base tokens of the theme: notices and dialogs,
// lists, fields and sheets, trees. Its colours are the theme's tokens; kitStyle writes both into
// the window-wide style sheet that every kit widget reads.

#include <QString>

namespace tarvik {

struct ThemeData;

struct KitLook
{
    // Notices and dialogs.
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
    int dialogTitleFontSize = 0;
    int dialogCloseFontSize = 0;
    int busyIndicatorSize = 0;

    // Lists: paged list, toolbar and search field, info cards, placeholders, buttons, tiles,
    // busy layer and avatar.
    int listGap = 0; // between the items and the page indicator
    int listIndicatorMargin = 0;
    int toolbarSpacing = 0; // at the sides of the search field
    int searchHeight = 0;
    int searchRadius = 0;
    int searchInset = 0;
    int searchFontSize = 0;
    int infoCardRadius = 0;
    int infoCardPaddingH = 0;
    int infoCardPaddingV = 0;
    int infoFontSize = 0;
    int infoLabelGap = 0;
    int infoItemGap = 0;
    int infoRowGap = 0;
    int infoIconSize = 0;
    int placeholderWidthPercent = 0; // of the window
    int placeholderFontSize = 0;
    int placeholderGap = 0;
    int buttonFontSize = 0;
    int buttonIconSize = 0;
    int buttonIconGap = 0;
    int buttonPaddingH = 0;
    int buttonElevation = 0;
    int controlButtonHeight = 0; // cancel, save and incident buttons
    int saveButtonWidth = 0;
    int incidentPaddingV = 0;
    int outlineButtonRadius = 0;
    int outlineButtonMinSize = 0;
    int outlineButtonIconGap = 0;
    int tileIndicatorSize = 0; // a tick box or a radio, in tiles and trees
    qreal markStroke = 0; // their outline and tick
    qreal markRadius = 0;
    int tileGap = 0;
    int tileRadioLines = 0;
    int avatarRadius = 0;
    int avatarFontSize = 0;

    // Fields, sheets, pickers and the titled dialogs.
    qreal inputBorderWidth = 0;
    qreal inputInvalidBorderWidth = 0;
    qreal inputFocusBorderWidth = 0;
    int inputRadius = 0;
    int inputPadding = 0;
    int inputFontSize = 0;
    int inputLabelGap = 0; // label row above the field
    int inputLabelGapWithTrailing = 0;
    int inputLabelTrailingGap = 0;
    int inputGlyphSize = 0;
    int searchListGap = 0;
    int multipleInputPaddingV = 0;
    int multipleInputPaddingEnd = 0;
    int multipleInputItemGap = 0;
    int multipleInputItemFontSize = 0;
    int sheetMargin = 0;
    int sheetTrailingGap = 0;
    int sheetHeightPercent = 0; // of the window, for the search sheet
    int sheetRadius = 0;
    int sheetHandleWidth = 0;
    int sheetHandleHeight = 0;
    int sheetSlideMs = 0;
    int sheetDragCloseDistance = 0;
    int titledDialogRadius = 0;
    int titledDialogWidthPercent = 0;
    int titledDialogMaxWidth = 0;
    int titledDialogButtonWidth = 0;
    int titledDialogButtonHeight = 0;
    int titledDialogHeadingGap = 0;
    int actionDialogButtonGap = 0;
    int dialogCloseSize = 0;
    int buttonGlyphSize = 0;
    int buttonGlyphGap = 0;
    int toastFontSize = 0;
    int titledDialogCloseFontSize = 0;
    int timePickerFontSize = 0;
    int errorFontSize = 0; // the message under a field
    int errorGap = 0; // field to message

    // Trees: the tree view, the tree picker and the tree fields.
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
    int treeScrollWidth = 0;
    int treeScrollHandleMin = 0;
    int treeIconGap = 0; // a node's own picture to its label
    int iconBitmapSize = 0; // an icon drawn into a picture for a map marker
};

KitLook kitLook(const ThemeData &theme);
// The sizes are the same in every theme.
const KitLook &kitLook();

// The kit's rules for the window: notices, dialogs, lists, fields, sheets and trees.
QString kitStyle(const ThemeData &theme);

} // namespace tarvik
