/*
 * Turns the theme's tokens into a set of sizes and one style sheet string. kitLook(t) computes the
 * sizes, kitLook() keeps one computed set for the rest of the run, and kitStyle(t) computes its
 * own set and writes part of it, with the theme's colours, into rules. Sizes that no rule
 * mentions, such as gaps and durations, are left for callers of kitLook to read. In the sheet the
 * heavier selector wins and, between equals, the later one, so the order in which kitStyle appends
 * its rules matters.
 */
#include "components/kit_look.h"

#include "theme/theme.h"

namespace tarvik {

// The result depends on t alone. A field set from a token follows the theme's scale, while one set
// from a number stays as it is whatever the tokens say.
KitLook kitLook(const ThemeData &t)
{
    // Members start at 0 through their initialisers in the struct, so a size added there but not
    // set here compiles and silently gives a zero gap or font size.
    KitLook k;
    // Notices and dialogs.
    k.noticeFontSize = t.fontM;
    // The side padding follows the theme, the vertical one is fixed. kitStyle writes the vertical
    // value first, as the two-value CSS padding expects.
    k.noticePaddingH = t.spaceM;
    k.noticePaddingV = 14;
    k.noticeShadowBlur = 8;
    k.noticeShadowOffset = 2;
    // 80 in 250 ms is 0.32 per millisecond; changing only the distance or only the duration
    // changes the speed.
    k.noticeSlideDistance = 80;
    k.noticeSlideMs = 250;
    // Cards of kind confirm and action get titledDialogRadius instead, through a heavier rule in
    // kitStyle.
    k.dialogRadius = 10;
    k.dialogMargin = t.spaceL;
    k.buttonRadius = t.radiusS;
    k.dialogButtonWidth = 120;
    k.dialogButtonHeight = t.touchTarget;
    k.dialogButtonGap = 10;
    k.messageDialogHeight = 150;
    k.messageDialogWidthPercent = 60;
    // Shared by two rules in kitStyle, dialogTitle and titledDialogTitle, so a change here resizes
    // both headings.
    k.dialogTitleFontSize = t.fontL;
    k.dialogCloseFontSize = t.font2xl;
    k.busyIndicatorSize = 40;
    // Lists: paged list, toolbar and search field, info cards, placeholders, buttons, tiles,
    // busy layer and avatar.
    k.listGap = t.spaceL;
    k.listIndicatorMargin = t.spaceL;
    k.toolbarSpacing = t.spaceM;
    k.searchHeight = t.touchTarget;
    k.searchRadius = t.radiusS;
    k.searchInset = t.spaceXs;
    k.searchFontSize = t.fontL;
    k.infoCardRadius = t.radiusM;
    k.infoCardPaddingH = 10;
    k.infoCardPaddingV = 15;
    // One size for both the label and the value of a card; the sheet tells them apart by colour
    // and by weight, 400 against 500.
    k.infoFontSize = t.fontXs;
    k.infoLabelGap = t.space2xs;
    k.infoItemGap = t.spaceXs;
    k.infoRowGap = t.spaceL;
    k.infoIconSize = 24;
    k.placeholderWidthPercent = 30;
    k.placeholderFontSize = t.fontXl;
    k.placeholderGap = t.spaceXs;
    // kitStyle sets no font size for buttons, so a change here does not show in the sheet.
    k.buttonFontSize = t.fontS;
    k.buttonIconSize = 18;
    k.buttonIconGap = t.space2xs;
    k.buttonPaddingH = t.spaceM;
    k.buttonElevation = 2;
    k.controlButtonHeight = t.touchTarget;
    k.saveButtonWidth = 150;
    k.incidentPaddingV = 10;
    // Independent of buttonRadius, which follows a token: the two kinds of button round their
    // corners separately.
    k.outlineButtonRadius = 5;
    k.outlineButtonMinSize = t.touchTarget;
    k.outlineButtonIconGap = 5;
    k.tileIndicatorSize = 18;
    k.markStroke = 2;
    k.markRadius = 2;
    k.tileGap = t.spaceS;
    k.tileRadioLines = 3;
    // A radius, so the avatar measures 36 across.
    k.avatarRadius = 18;
    k.avatarFontSize = t.fontL;
    // Fields, sheets, pickers and the titled dialogs.
    k.inputBorderWidth = 0.7;
    // With its neighbours: 0.7 at rest, 1.0 with the focus, 1.2 when invalid. The three fields are
    // qreal because an int would cut 0.7 to 0 and 1.2 to 1, which hides the first and makes the
    // other two equal.
    k.inputInvalidBorderWidth = 1.2;
    k.inputFocusBorderWidth = 1.0;
    k.inputRadius = t.radiusS;
    // kitStyle also uses this for the sides of the error message and for the time picker's
    // padding, so those move with it.
    k.inputPadding = t.spaceS;
    k.inputFontSize = t.fontL;
    k.inputLabelGap = t.space2xs;
    k.inputLabelGapWithTrailing = 10;
    k.inputLabelTrailingGap = 10;
    k.inputGlyphSize = 24;
    k.searchListGap = 10;
    k.multipleInputPaddingV = 11;
    k.multipleInputPaddingEnd = t.spaceS;
    k.multipleInputItemGap = t.spaceS;
    k.multipleInputItemFontSize = t.fontL;
    k.sheetMargin = t.spaceL;
    k.sheetTrailingGap = t.spaceXs;
    k.sheetHeightPercent = 70;
    k.sheetRadius = t.radiusL;
    k.sheetHandleWidth = 32;
    // kitStyle halves this for the handle's corner radius: 4 / 2 = 2, which makes the ends fully
    // round. It is integer division, so a height of 5 would still give 2.
    k.sheetHandleHeight = 4;
    k.sheetSlideMs = 250;
    k.sheetDragCloseDistance = 60;
    k.titledDialogRadius = t.radiusS;
    k.titledDialogWidthPercent = 75;
    // 75 percent of a width reaches 425 at about 567 (425 / 0.75); beyond that the limit is the
    // smaller of the two.
    k.titledDialogMaxWidth = 425;
    k.titledDialogButtonWidth = 110;
    k.titledDialogButtonHeight = t.touchTarget;
    k.titledDialogHeadingGap = t.spaceM;
    k.actionDialogButtonGap = 45;
    // Sizes only the titled close button in the sheet; the plain one takes touchTarget directly.
    k.dialogCloseSize = t.touchTarget;
    k.buttonGlyphSize = 18;
    k.buttonGlyphGap = t.space2xs;
    // Same token as noticeFontSize but a separate field: the noticeText rule reads only the other
    // one.
    k.toastFontSize = t.fontM;
    k.titledDialogCloseFontSize = t.font3xl;
    k.timePickerFontSize = t.font5xl;
    // Used for the message under a plain field and for the one under a tree field, which keeps the
    // two alike.
    k.errorFontSize = t.fontXs;
    k.errorGap = t.space2xs;
    // Trees: the tree view, the tree picker and the tree fields.
    k.treeLabelFontSize = t.fontL;
    k.treeRowSpacing = t.spaceL;
    k.treeRowSpacingMultiple = 5;
    k.treeLevelIndent = 30;
    k.treeExpanderSize = 28;
    k.treeExpandMs = 130;
    k.treeSuffixWidth = 20;
    k.treeSuffixIconSize = 14;
    k.treeSheetInset = t.spaceL;
    // The sheetPanel rule rounds its corners from sheetRadius, not from this; the two agree only
    // because both take radiusL.
    k.treeSheetRadius = t.radiusL;
    k.treeSheetHeightPercent = 70;
    k.treeFieldRadius = t.radiusS;
    k.treeFieldHeight = t.touchTarget;
    // The scroll bar's handle gets half of this as its radius: 6 / 2 = 3, a fully round end.
    k.treeScrollWidth = 6;
    // A handle shrinks as the content grows. This is its shortest length, so that it can still be
    // seen and caught in a long tree.
    k.treeScrollHandleMin = 32;
    k.treeIconGap = 5;
    k.iconBitmapSize = 48;
    return k;
}

// Returns a reference to one shared object, valid until the program ends. It keeps the sizes of
// whichever theme was current at the first call, so a size token that differed between themes
// would not follow a later switch.
const KitLook &kitLook()
{
    // Runs on the first call only, and once even if several threads arrive together. The call with
    // an argument picks the other overload, so this does not recurse.
    static const KitLook look = kitLook(theme());
    return look;
}

// Builds the whole sheet as text, rule by rule. arg fills the lowest-numbered marker still left,
// and a call with several strings fills that many at once, so values must come in the order of the
// numbers, not of their place in the text. A marker used twice is filled in both places by one
// value.
QString kitStyle(const ThemeData &t)
{
    // Computed from t and not taken from kitLook(), so that sizes and colours in one sheet come
    // from the same theme.
    const KitLook k = kitLook(t);
    // Starts empty and only grows. In the menu rule below, the padding above and below a row is
    // half of what the text leaves of touchTarget: with 48 and a font of 14 it would be 17 on each
    // side, and 17 + 14 + 17 = 48.
    QString s;
    // The stock widgets a screen keeps beside the kit's.
    // Menus and the list a choice box opens: the popup's colours, and rows a finger can hit.
    // A popup is a window of its own: it takes the window's rules through its parent.
    s += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; }\n"
                        "QMenu::item { background: transparent; padding: %4px %5px; }\n"
                        "QMenu::item:selected { background: %6; color: %2; }\n"
                        "QMenu::item:disabled { color: %7; }\n"
                        "QMenu::separator { height: 1px; background: %3; }\n")
                 .arg(cssColour(t.popupFill), cssColour(t.textStrong), cssColour(t.popupBorder))
                 .arg((t.touchTarget - t.fontM) / 2)
                 .arg(t.spaceXl)
                 .arg(cssColour(t.subtleFill), cssColour(t.onButtonDisabled));
    // The text colour fills both places of %2, so a selected row changes its background but not
    // its text.
    s += QStringLiteral("QComboBox QAbstractItemView { background: %1; color: %2; "
                        "selection-background-color: %3; selection-color: %2; }\n"
                        "QComboBox QAbstractItemView::item { padding: 0 %4px; }\n")
                 .arg(cssColour(t.popupFill), cssColour(t.textStrong), cssColour(t.subtleFill))
                 .arg(t.spaceS);
    // Stock buttons: a quiet face that reads in both themes. The label keeps the palette's
    // colour (a kit button sets its own), greyed but readable when disabled. First in the
    // sheet: a kit button's rule of the same weight comes later and wins.
    s += QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: %3px; "
                        "padding: 0 %4px; }\n"
                        "QPushButton:disabled { background: %5; }\n"
                        "QPushButton:flat { background: transparent; border: none; }\n"
                        // A glyph over a photo or a drawing: a disc of the surface behind it.
                        "QPushButton[kind=\"onPicture\"] { background: %6; border: none; "
                        "border-radius: %7px; }\n")
                 .arg(cssColour(t.subtleFill), cssColour(t.line))
                 .arg(t.radiusXs)
                 .arg(t.spaceXs)
                 .arg(cssColour(paletteOf(t).color(QPalette::Disabled, QPalette::Button)),
                      cssColour(t.surface))
                 .arg(t.touchTarget / 2);
    // Stock tabs: as tall as a finger, the chosen one underlined in the accent.
    s += QStringLiteral(
                 "QTabBar::tab { min-height: %1px; padding: 0 %2px; background: transparent; "
                 "color: %3; border: none; border-bottom: 2px solid transparent; }\n"
                 "QTabBar::tab:selected { color: %4; border-bottom-color: %4; }\n"
                 "QTabBar::tab:disabled { color: %5; }\n")
                 .arg(t.touchTarget)
                 .arg(t.spaceM)
                 .arg(cssColour(t.textStrong), cssColour(t.accentText),
                      cssColour(t.onButtonDisabled));
    // Notices and dialogs.
    s += QStringLiteral("QFrame#snackBar, QFrame#globalSnackBar { background: %1; }\n")
                 .arg(cssColour(t.noticeSuccess));
    // The attribute makes this heavier than the plain rule above, which is what a bar without a
    // kind falls back to. Qt does not re-evaluate such selectors when the property changes later:
    // the widget has to be polished again.
    s += QStringLiteral("QFrame#snackBar[kind=\"error\"], QFrame#globalSnackBar[kind=\"error\"] "
                        "{ background: %1; }\n")
                 .arg(cssColour(t.noticeError));
    s += QStringLiteral("QFrame#snackBar[kind=\"info\"], QFrame#globalSnackBar[kind=\"info\"] "
                        "{ background: %1; }\n")
                 .arg(cssColour(t.noticeInfo));
    // Named under the page too, or the page's label colour would win over the notice's.
    s += QStringLiteral("QLabel#noticeText, QWidget#page QLabel#noticeText { color: %1; font-size: "
                        "%2px; padding: %3px %4px; "
                        "background: transparent; }\n")
                 .arg(cssColour(t.onNotice))
                 .arg(k.noticeFontSize)
                 .arg(k.noticePaddingV)
                 .arg(k.noticePaddingH);
    s += QStringLiteral("QWidget#dialogBarrier { background: %1; }\n")
                 .arg(cssColour(t.dialogBarrier));
    s += QStringLiteral("QFrame#dialogCard { background: %1; color: %2; border-radius: %3px; }\n")
                 .arg(cssColour(t.surface), cssColour(t.onSurface))
                 .arg(k.dialogRadius);
    // Reaches labels at any depth in the card. The field labels' rules further down weigh the same
    // and win by coming later; moved above this line, they would lose their colours inside a
    // dialog.
    s += QStringLiteral("QFrame#dialogCard QLabel { color: %1; }\n").arg(cssColour(t.onSurface));
    s += QStringLiteral("QLabel#dialogTitle { font-weight: 700; font-size: %1px; }\n")
                 .arg(k.dialogTitleFontSize);
    // One value, touchTarget, serves as both minimum width and minimum height, so the button
    // starts out square.
    s += QStringLiteral("QToolButton#dialogClose { border: none; background: transparent; "
                        "color: %1; font-size: %2px; min-width: %3px; min-height: %3px; }\n")
                 .arg(cssColour(t.onSurface))
                 .arg(k.dialogCloseFontSize)
                 .arg(t.touchTarget);
    // Lists.
    // Two names in each label rule, so that it outweighs the page's rule for every label.
    s += QStringLiteral("QFrame#toolbar { background: %1; }\n").arg(cssColour(t.primary));
    s += QStringLiteral("QFrame#searchInput { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; }\n")
                 .arg(cssColour(t.searchFill), cssColour(t.searchOutline))
                 .arg(k.searchRadius);
    // The line edit draws neither fill nor border, or it would cover those of the frame around it.
    s += QStringLiteral("QFrame#searchInput QLineEdit#searchField { background: transparent; "
                        "border: none; color: %1; font-size: %2px; }\n")
                 .arg(cssColour(t.onSearch))
                 .arg(k.searchFontSize);
    s += QStringLiteral("QFrame#searchInput QToolButton, QFrame#searchInput QLabel "
                        "{ background: transparent; border: none; color: %1; }\n")
                 .arg(cssColour(t.onSearch));

    s += QStringLiteral("QFrame#infoCard { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; }\n")
                 .arg(cssColour(t.infoCardFill), cssColour(t.infoCardBorder))
                 .arg(k.infoCardRadius);
    s += QStringLiteral("QFrame#infoCard QLabel#infoLabel { color: %1; font-size: %2px; "
                        "font-weight: 400; }\n")
                 .arg(cssColour(t.infoLabel))
                 .arg(k.infoFontSize);
    s += QStringLiteral("QFrame#infoCard QLabel#infoValue { color: %1; font-size: %2px; "
                        "font-weight: 500; }\n")
                 .arg(cssColour(t.infoValue))
                 .arg(k.infoFontSize);
    s += QStringLiteral("QFrame#infoCard QLabel#infoIcon { color: %1; }\n")
                 .arg(cssColour(t.infoIcon));

    // qproperty- writes to the widget's own Q_PROPERTY of that name when the widget is polished,
    // so renaming the property in the class breaks the rule without a compile error.
    s += QStringLiteral("QWidget#noneItem { qproperty-tint: %1; }\n")
                 .arg(cssColour(t.placeholderTint));
    s += QStringLiteral("QWidget#page QLabel#noneItemText { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(t.placeholderText))
                 .arg(k.placeholderFontSize);

    // In a style sheet the :: of a namespace is written as two dashes, since a colon starts a
    // state.
    s += QStringLiteral("tarvik--BaseButton { background: %1; color: %2; border: none; "
                        "border-radius: %3px; padding: 0; }\n")
                 .arg(cssColour(t.primary), cssColour(t.onPrimary))
                 .arg(k.buttonRadius);
    s += QStringLiteral("tarvik--BaseButton[kind=\"neutral\"] { background: %1; color: %2; }\n")
                 .arg(cssColour(t.neutralButton), cssColour(t.onNeutralButton));
    // Must stay after the neutral rule. A kind and a state weigh the same, so a disabled neutral
    // button matches both and is greyed only because this one comes last.
    s += QStringLiteral("tarvik--BaseButton:disabled { background: %1; color: %2; }\n")
                 .arg(cssColour(t.buttonDisabled), cssColour(t.onButtonDisabled));
    // The label's colour is each button's own (its palette); only a disabled one is greyed.
    s += QStringLiteral("QPushButton#outlineButton { background: %1; "
                        "border: 1px solid %2; border-radius: %3px; padding: 0; }\n")
                 .arg(cssColour(t.outlineButtonFill), cssColour(t.outlineButtonBorder))
                 .arg(k.outlineButtonRadius);
    // Only the label changes: the name in the rule above outweighs the stock QPushButton:disabled
    // background, so the fill stays.
    s += QStringLiteral("QPushButton#outlineButton:disabled { color: %1; }\n")
                 .arg(cssColour(t.onButtonDisabled));

    // On the dark page the brand blue is too dark for a mark: the accent's light tone, ticked
    // in the page's colour.
    s += QStringLiteral("QAbstractButton#tileBox, QAbstractButton#tileRadio { "
                        "qproperty-activeColour: %1; qproperty-markColour: %2; "
                        "qproperty-disabledColour: %3; qproperty-tickColour: %4; }\n")
                 .arg(cssColour(t.dark ? t.accentText : t.primary), cssColour(t.tileMark),
                      cssColour(t.markDisabled),
                      cssColour(t.dark ? t.pageBackground : t.onPrimary));
    s += QStringLiteral("QWidget#radioTile { qproperty-inkColour: %1; }\n")
                 .arg(cssColour(t.tileInk));
    s += QStringLiteral("QWidget#page QLabel#tileLabel:disabled { color: %1; }\n")
                 .arg(cssColour(t.onButtonDisabled));

    s += QStringLiteral("QWidget#progress { qproperty-veil: %1; }\n").arg(cssColour(t.busyVeil));
    s += QStringLiteral("QWidget#avatar { qproperty-textColour: %1; }\n")
                 .arg(cssColour(t.onAvatar));
    // Fields: the box paints its outline from these colours.
    s += QStringLiteral("QWidget#inputBox { qproperty-fillColor: %1; qproperty-borderColor: %2; "
                        "qproperty-invalidColor: %3; qproperty-focusColor: %4; "
                        "qproperty-disabledColor: %5; qproperty-errorColor: %6; }\n")
                 .arg(cssColour(t.inputFill), cssColour(t.inputBorder), cssColour(t.inputInvalid),
                      cssColour(t.primary), cssColour(t.inputDisabled), cssColour(t.error));
    // A minimum, so a box with more content can still grow. The three glyph colours are the same
    // trio that the kitGlyph rules use.
    s += QStringLiteral("QWidget#inputBox { min-height: %1px; qproperty-mutedGlyphColor: %2; "
                        "qproperty-accentGlyphColor: %3; qproperty-textGlyphColor: %4; }\n")
                 .arg(t.touchTarget)
                 .arg(cssColour(t.inputDisabled), cssColour(t.primary), cssColour(t.inputText));
    // Replaces the border colour alone; the other properties still come from the general inputBox
    // rules.
    s += QStringLiteral("QWidget#inputBox[look=\"area\"] { qproperty-borderColor: %1; }\n")
                 .arg(cssColour(t.inputAreaBorder));
    // No fill: any colour at no strength.
    QColor none = t.inputFill;
    // Changes the copy only, so the theme's own fill keeps its strength.
    none.setAlpha(0);
    s += QStringLiteral("QWidget#inputBox[fill=\"none\"] { qproperty-fillColor: %1; }\n")
                 .arg(cssColour(none));
    s += QStringLiteral("QPlainTextEdit#inputEditor, QLineEdit#inputEditor, "
                        "tarvik--FieldPreview#inputEditor { background: "
                        "transparent; border: none; color: %1; font-size: %2px; }\n")
                 .arg(cssColour(t.inputText))
                 .arg(k.inputFontSize);
    // Matches a state property and not Qt's :disabled, so disabling the widget is not enough to
    // grey the text: the property must be set as well.
    s += QStringLiteral("QPlainTextEdit#inputEditor[state=\"disabled\"], "
                        "QLineEdit#inputEditor[state=\"disabled\"], "
                        "tarvik--FieldPreview#inputEditor[state=\"disabled\"] { color: %1; }\n")
                 .arg(cssColour(t.inputDisabled));
    s += QStringLiteral("QWidget QLabel#inputSuffixText { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(t.inputText))
                 .arg(k.inputFontSize);
    s += QStringLiteral("QWidget QLabel#inputLabel { color: %1; font-weight: 600; }\n")
                 .arg(cssColour(t.inputLabel));
    s += QStringLiteral("QWidget QLabel#inputLabel[weight=\"bold\"] { font-weight: 700; }\n");
    // A label holds one state at a time, so this rule and the disabled one never compete. The bold
    // weight is a separate property and combines with either.
    s += QStringLiteral("QWidget QLabel#inputLabel[state=\"invalid\"] { color: %1; }\n")
                 .arg(cssColour(t.inputInvalid));
    s += QStringLiteral("QWidget QLabel#inputLabel[state=\"disabled\"] { color: %1; }\n")
                 .arg(cssColour(t.inputDisabled));
    // Three values: the gap to the field on top, the field's own padding at the sides, nothing
    // below.
    s += QStringLiteral("QWidget QLabel#inputError { color: %1; font-size: %2px; padding: %3px "
                        "%4px 0; }\n")
                 .arg(cssColour(t.error))
                 .arg(k.errorFontSize)
                 .arg(k.errorGap)
                 .arg(k.inputPadding);
    // The muted colour is the default for a glyph without a kind; the two rules below replace it.
    s += QStringLiteral("QWidget#kitGlyph { qproperty-glyphColor: %1; }\n")
                 .arg(cssColour(t.inputDisabled));
    s += QStringLiteral("QWidget#kitGlyph[kind=\"accent\"] { qproperty-glyphColor: %1; }\n")
                 .arg(cssColour(t.primary));
    s += QStringLiteral("QWidget#kitGlyph[kind=\"text\"] { qproperty-glyphColor: %1; }\n")
                 .arg(cssColour(t.inputText));
    s += QStringLiteral("QWidget QLabel#multipleItem { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(t.inputText))
                 .arg(k.multipleInputItemFontSize);
    s += QStringLiteral("QScrollArea#multipleItems, QWidget#multipleItemsRow "
                        "{ background: transparent; border: none; }\n");

    // The bottom sheet over its barrier.
    s += QStringLiteral("QWidget#sheetBarrier { background: %1; }\n")
                 .arg(cssColour(t.sheetBarrier));
    // Only the top corners are rounded, as the panel rises from the bottom edge.
    s += QStringLiteral("QFrame#sheetPanel { background: %1; border-top-left-radius: %2px; "
                        "border-top-right-radius: %2px; }\n")
                 .arg(cssColour(t.sheetBackground))
                 .arg(k.sheetRadius);
    s += QStringLiteral("QFrame#sheetPanel QLabel { color: %1; }\n").arg(cssColour(t.onSurface));
    s += QStringLiteral("QFrame#sheetHandle { background: %1; border-radius: %2px; }\n")
                 .arg(cssColour(t.sheetHandle))
                 .arg(k.sheetHandleHeight / 2);

    // Titled dialogs and their buttons.
    s += QStringLiteral("QFrame#dialogCard[kind=\"confirm\"], QFrame#dialogCard[kind=\"action\"] "
                        "{ border-radius: %1px; }\n")
                 .arg(k.titledDialogRadius);
    // Both names are needed: with the card's name in front this outweighs the card's rule for all
    // its labels, which would otherwise set the colour.
    s += QStringLiteral("QFrame#dialogCard QLabel#titledDialogTitle { color: %1; "
                        "font-weight: 700; font-size: %2px; }\n")
                 .arg(cssColour(t.dialogHeading))
                 .arg(k.dialogTitleFontSize);
    // Changes the colour only; weight and size still come from the rule above.
    s += QStringLiteral(
                 "QFrame#dialogCard[kind=\"action\"] QLabel#titledDialogTitle { color: %1; }\n")
                 .arg(cssColour(t.onSurface));
    // The date picker's month bar: the brand colour, and arrows and menus a finger can hit.
    s += QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }\n"
                        "QCalendarWidget QToolButton { color: %2; background: transparent; "
                        "border: none; min-width: %3px; min-height: %3px; }\n")
                 .arg(cssColour(t.primary), cssColour(t.onPrimary))
                 .arg(t.touchTarget);
    // A radius of half the side makes the button a disc: a size of 44 would give 22. The shape
    // shows only while the button is pressed, when the next rule gives it a background.
    s += QStringLiteral("QToolButton#dialogClose[kind=\"titled\"] { font-size: %1px; "
                        "min-width: %2px; min-height: %2px; border-radius: %3px; }\n")
                 .arg(k.titledDialogCloseFontSize)
                 .arg(k.dialogCloseSize)
                 .arg(k.dialogCloseSize / 2);
    s += QStringLiteral("QToolButton#dialogClose[kind=\"titled\"]:pressed { background: %1; }\n")
                 .arg(cssColour(t.sheetHandle));
    // Pickers' calendars keep the field colours.
    s += QStringLiteral("QFrame#dialogCard QCalendarWidget QAbstractItemView { background: %1; "
                        "color: %2; selection-background-color: %3; selection-color: %4; }\n")
                 .arg(cssColour(t.inputFill), cssColour(t.inputText), cssColour(t.primary),
                      cssColour(t.onPrimary));
    // The only rule here that reads inputRadius; the input box's rules set no corner radius.
    s += QStringLiteral("QFrame#dialogCard QTimeEdit#timePickerEdit { background: %1; color: %2; "
                        "border: 1px solid %3; border-radius: %4px; padding: %5px; "
                        "font-size: %6px; }\n")
                 .arg(cssColour(t.inputFill), cssColour(t.inputText), cssColour(t.inputBorder))
                 .arg(k.inputRadius)
                 .arg(k.inputPadding)
                 .arg(k.timePickerFontSize);
    // Trees.
    s += QStringLiteral("QWidget#treeView, QWidget#treeContent, QScrollArea#treeScroll, "
                        "QWidget#treePicker { background: transparent; }\n");
    // The width is %2 although it stands first in the text, so the colour is still passed first.
    // The line buttons get no height, which removes the arrows, and the transparent pages leave
    // only the handle visible.
    s += QStringLiteral("QScrollArea#treeScroll QScrollBar:vertical { background: transparent; "
                        "width: %2px; margin: 0; }\n"
                        "QScrollArea#treeScroll QScrollBar::handle:vertical { background: %1; "
                        "border-radius: %3px; min-height: %4px; }\n"
                        "QScrollArea#treeScroll QScrollBar::add-line:vertical, "
                        "QScrollArea#treeScroll QScrollBar::sub-line:vertical { height: 0; }\n"
                        "QScrollArea#treeScroll QScrollBar::add-page:vertical, "
                        "QScrollArea#treeScroll QScrollBar::sub-page:vertical "
                        "{ background: transparent; }\n")
                 .arg(cssColour(t.treeSheetDragBar))
                 .arg(k.treeScrollWidth)
                 .arg(k.treeScrollWidth / 2)
                 .arg(k.treeScrollHandleMin);
    // The message under the item row, as the single field shows its own.
    s += QStringLiteral(
                 "QWidget#treeField QLabel#treeFieldError { color: %1; background: transparent; "
                 "font-size: %2px; }\n")
                 .arg(cssColour(t.treeFieldInvalid))
                 .arg(k.errorFontSize);
    return s;
}

} // namespace tarvik
