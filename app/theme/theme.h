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
    // The smallest side of anything a finger taps.
    int touchTarget = 0;
    QColor link; // text buttons and links on the page
    QColor placeholder; // the hint in an empty field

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

    // Lists: paged list, toolbar and search field, info cards, placeholders, buttons, tiles,
    // busy layer and avatar.
    QColor searchFill;
    QColor searchOutline;
    QColor onSearch;
    QColor infoCardFill;
    QColor infoCardBorder; // the card's edge on a page of its own colour
    QColor infoLabel;
    QColor infoValue;
    QColor infoIcon;
    QColor placeholderTint; // the empty-result picture
    QColor placeholderText;
    QColor buttonDisabled;
    QColor onButtonDisabled;
    QColor buttonShadow;
    QColor outlineButtonFill;
    QColor outlineButtonBorder;
    QColor tileMark; // an unticked box or an unselected radio
    QColor tileInk; // a pressed radio row
    QColor busyVeil; // the busy layer, drawn at the layer's opacity
    QColor onAvatar;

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
    int tileIndicatorSize = 0;
    int tileGap = 0;
    int tileRadioLines = 0;
    int avatarRadius = 0;
    int avatarFontSize = 0;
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
    // Sheets, inputs, pickers and the titled dialogs.
    QColor inputFill;
    QColor inputText;
    QColor inputLabel;
    QColor inputInvalid;
    QColor inputBorder;
    QColor inputDisabled;
    QColor inputAreaBorder;
    QColor sheetBackground;
    QColor sheetBarrier;
    QColor sheetHandle;
    QColor dialogHeading; // titles of the titled dialogs
    QColor dialogConfirm; // their confirm button
    QColor deleteAction;
    QColor deleteCancel;
    QColor onDeleteCancel;
    QColor toastError;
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
    // Second-factor screens: the code and the phone screens.
    QColor twoFaCancel; // the outlined cancel button
    QColor twoFaValid; // the outlined validate button
    QColor twoFaErrorFill;
    QColor twoFaErrorText;
    QColor twoFaCellFill;
    QColor twoFaCellBorder;
    QColor twoFaCellText;
    QColor twoFaLink;
    int twoFaMargin = 0;
    int twoFaGap = 0;
    int twoFaLogoWidth = 0;
    int twoFaLogoHeight = 0;
    int twoFaPromptSize = 0;
    int twoFaPhonePromptSize = 0;
    int twoFaCellWidth = 0;
    int twoFaCellHeight = 0;
    int twoFaCellGap = 0;
    int twoFaCellRadius = 0;
    int twoFaCellFontSize = 0;
    int twoFaErrorRadius = 0;
    int twoFaErrorPadding = 0;
    int twoFaOptionSize = 0; // the option rows' labels
    int twoFaOptionGap = 0; // box to label
    int twoFaOptionRowGap = 0;
    int twoFaLinkSize = 0;
    int twoFaFooterGap = 0;
    int twoFaPhoneButtonWidth = 0;
    int twoFaPhoneButtonHeight = 0;
    // Navigation drawer: the signed-in frame's top bar, the drawer, its panels and the language
    // dialog.
    QColor drawerFill;
    QColor drawerText;
    QColor drawerIcon;
    QColor drawerSelected; // the current menu entry
    QColor drawerDivider;
    QColor drawerBarrier; // over the screen while the drawer is open
    QColor drawerNameText;
    QColor drawerCompanyText;
    QColor drawerLogoutFill;
    QColor drawerLogoutText;
    QColor languageSelected;
    QString drawerBarFont;
    int appBarPadding = 0;
    int appBarButtonSize = 0;
    int appBarIconSize = 0;
    int appBarTitleSize = 0;
    int drawerWidth = 0;
    int drawerMinGap = 0; // the screen left visible beside the drawer
    int drawerBarHeight = 0;
    int drawerBarMargin = 0;
    int drawerBarGap = 0; // logo to texts
    int drawerLogoSize = 0;
    int drawerNameSize = 0;
    int drawerCompanySize = 0;
    int drawerBackSize = 0;
    int drawerBackMargin = 0;
    int drawerListTop = 0;
    int drawerListEnd = 0;
    int drawerRowHeight = 0;
    int drawerRowRadius = 0;
    int drawerRowGap = 0; // icon to label
    int drawerRowFontSize = 0;
    int drawerIconMargin = 0;
    int drawerIconSize = 0;
    int drawerScrollWidth = 0;
    int drawerDividerWidth = 0;
    int drawerDividerGap = 0;
    int drawerLogoutWidth = 0;
    int drawerLogoutMargin = 0;
    int drawerLogoutRadius = 0;
    int drawerLogoutPadding = 0;
    int drawerLogoutFontSize = 0;
    int drawerPanelPercent = 0; // of the window
    int drawerPanelMs = 0;
    int drawerPanelGap = 0;
    int drawerPanelSide = 0;
    int languageMobilePercent = 0; // of the window
    int languageWidthPercent = 0;
    int languageTileHeight = 0;
    int languageGap = 0;
    int languageButtonWidth = 0;
    int languageButtonHeight = 0;
    int languageDialogPadding = 0;
    int languageDialogRadius = 0;
    // Sign-in screens: the sign-in form and its suggestion list, the SAML page.
    QColor loginGlyph; // the fields' leading and trailing icons
    QColor loginVersion;
    QColor loginSuggestionFill;
    QColor loginSuggestionText;
    QColor loginSuggestionBorder;
    int loginRowGap = 0; // between the form's rows
    int loginLogoGap = 0; // logo to the first field
    int loginButtonHeight = 0;
    int loginButtonFontSize = 0;
    int loginBusySize = 0; // the button's indicator while signing in
    int loginGlyphSize = 0;
    int loginFieldHeight = 0;
    int loginLinkFontSize = 0;
    int loginSuggestionRowHeight = 0;
    int loginSuggestionMaxHeight = 0;
    int loginVersionFontSize = 0;
    int loginVersionMargin = 0; // above the bottom edge
    int samlTitleFontSize = 0;
};

// Each made once, at first use. The dark tables keep the brand colours and darken the surfaces.
const ThemeData &theme();
const ThemeData &offlineTheme();
const ThemeData &darkTheme();
const ThemeData &darkOfflineTheme();

// A colour as the style sheets write it: "#rrggbb", or rgba() when it is not opaque.
QString cssColour(const QColor &colour);

QPalette paletteOf(const ThemeData &data);
QString styleSheetOf(const ThemeData &data);
// Installs the palette, the style sheet and the font on `root`; its children inherit them.
void applyTheme(QWidget &root, const ThemeData &data);

} // namespace tarvik
