#include "theme/theme.h"

#include "theme/styles_drawer.h"
#include "theme/styles_lists.h"
#include "theme/styles_login.h"
#include "theme/styles_sheets.h"
#include "theme/styles_start.h"
#include "theme/styles_tree.h"
#include "theme/styles_two_fa.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace tarvik {

namespace {

// What both themes share; each then sets its brand colours.
ThemeData baseTheme()
{
    ThemeData t;
    t.error = QColor(0xB0, 0x00, 0x20);
    t.onPrimary = QColor(Qt::white);
    t.onSecondary = QColor(Qt::black);
    t.onError = QColor(Qt::white);
    t.surface = QColor(Qt::white);
    t.onSurface = QColor(Qt::black);
    t.background = QColor(Qt::white);
    t.onBackground = QColor(Qt::black);
    t.pageBackground = QColor(Qt::white);
    t.fontFamily = QStringLiteral("Roboto");
    t.appBarHeight = 70;
    t.touchTarget = 48;
    t.placeholder = QColor(0x75, 0x75, 0x75);

    t.noticeSuccess = QColor(0x39, 0x84, 0x3C);
    t.noticeError = QColor(0xD3, 0x2F, 0x2F);
    t.noticeInfo = QColor(0x21, 0x21, 0x21);
    t.onNotice = QColor(Qt::white);
    t.noticeShadow = QColor(0, 0, 0, 64);
    t.dialogBarrier = QColor(0, 0, 0, 138);
    t.neutralButton = QColor(0x75, 0x75, 0x75);
    t.onNeutralButton = QColor(Qt::white);

    t.noticeFontSize = 14;
    t.noticePaddingH = 16;
    t.noticePaddingV = 14;
    t.noticeShadowBlur = 8;
    t.noticeShadowOffset = 2;
    t.noticeSlideDistance = 80;
    t.noticeSlideMs = 250;
    t.dialogRadius = 10;
    t.dialogMargin = 20;
    t.buttonRadius = 8;
    t.dialogButtonWidth = 120;
    t.dialogButtonHeight = 48;
    t.dialogButtonGap = 10;
    t.messageDialogHeight = 150;
    t.messageDialogWidthPercent = 60;
    t.busyIndicatorSize = 40;

    // Lists.
    t.searchFill = QColor(Qt::white);
    t.searchOutline = QColor(0x75, 0x75, 0x75);
    t.onSearch = QColor(0x21, 0x21, 0x21);
    t.infoCardFill = QColor(Qt::white);
    t.infoCardBorder = QColor(0xE0, 0xE0, 0xE0);
    t.infoLabel = QColor(Qt::black);
    t.infoValue = QColor(0x0B, 0x77, 0xCD);
    t.infoIcon = QColor(0x04, 0x61, 0x97);
    t.placeholderTint = QColor(0xB3, 0xB3, 0xB3);
    t.placeholderText = QColor(0x75, 0x75, 0x75);
    t.buttonDisabled = QColor(0, 0, 0, 31);
    t.onButtonDisabled = QColor(0, 0, 0, 97);
    t.buttonShadow = QColor(0, 0, 0, 80);
    t.outlineButtonFill = QColor(Qt::white);
    t.outlineButtonBorder = QColor(0xC9, 0xC8, 0xC8);
    t.tileMark = QColor(0, 0, 0, 138);
    t.tileInk = QColor(0, 0, 0, 20);
    t.busyVeil = QColor(Qt::white);
    t.onAvatar = QColor(Qt::white);

    t.listGap = 20;
    t.listIndicatorMargin = 20;
    t.toolbarSpacing = 16;
    t.searchHeight = 48;
    t.searchRadius = 8;
    t.searchInset = 8;
    t.searchFontSize = 16;
    t.infoCardRadius = 12;
    t.infoCardPaddingH = 10;
    t.infoCardPaddingV = 15;
    t.infoFontSize = 12;
    t.infoLabelGap = 4;
    t.infoItemGap = 8;
    t.infoRowGap = 20;
    t.infoIconSize = 24;
    t.placeholderWidthPercent = 30;
    t.placeholderFontSize = 18;
    t.placeholderGap = 8;
    t.buttonFontSize = 13;
    t.buttonIconSize = 18;
    t.buttonIconGap = 4;
    t.buttonPaddingH = 16;
    t.buttonElevation = 2;
    t.controlButtonHeight = 48;
    t.saveButtonWidth = 150;
    t.incidentPaddingV = 10;
    t.outlineButtonRadius = 5;
    t.outlineButtonMinSize = 48;
    t.outlineButtonIconGap = 5;
    t.tileIndicatorSize = 18;
    t.tileGap = 12;
    t.tileRadioLines = 3;
    t.avatarRadius = 18;
    t.avatarFontSize = 16;
    // Start screens.
    t.splashIndicatorLayer = QColor(255, 255, 255, 26);
    t.splashLogoWidth = 299;
    t.splashLogoHeight = 79;
    t.splashLogoGap = 4;
    t.splashTextGap = 8;
    t.splashIndicatorBox = 40;
    t.splashIndicatorSize = 32;
    t.splashTextSize = 14;
    t.deniedImageWidth = 200;
    t.deniedTitleGap = 20;
    t.deniedTitleSize = 25;
    t.deniedButtonGap = 40;
    t.deniedButtonHeight = 48;
    t.deniedButtonPaddingH = 20;
    t.deniedMargin = 16;
    t.sidePanelBarrier = QColor(0, 0, 0, 128);
    // Sheets, inputs, pickers and the titled dialogs.
    t.inputFill = QColor(Qt::white);
    t.inputText = QColor(0, 0, 0, 222);
    t.inputLabel = QColor(0x42, 0x42, 0x42);
    t.inputInvalid = QColor(0xB7, 0x1C, 0x1C);
    t.inputBorder = QColor(Qt::black);
    t.inputDisabled = QColor(0x75, 0x75, 0x75);
    t.inputAreaBorder = QColor(0, 0, 0, 97);
    t.sheetBackground = QColor(Qt::white);
    t.sheetBarrier = QColor(0, 0, 0, 128);
    t.sheetHandle = QColor(0xBD, 0xBD, 0xBD);
    t.dialogHeading = QColor(0x04, 0x61, 0x97);
    t.dialogConfirm = QColor(0x04, 0x61, 0x97);
    t.deleteAction = QColor(0xD3, 0x2F, 0x2F);
    t.deleteCancel = QColor(0xF2, 0xF2, 0xF2);
    t.onDeleteCancel = QColor(0, 0, 0, 179);
    t.toastError = QColor(0xD3, 0x2F, 0x2F);
    t.inputBorderWidth = 0.7;
    t.inputInvalidBorderWidth = 1.2;
    t.inputFocusBorderWidth = 1.0;
    t.inputRadius = 8;
    t.inputPadding = 12;
    t.inputFontSize = 16;
    t.inputLabelGap = 4;
    t.inputLabelGapWithTrailing = 10;
    t.inputLabelTrailingGap = 10;
    t.inputGlyphSize = 24;
    t.searchListGap = 10;
    t.multipleInputPaddingV = 11;
    t.multipleInputPaddingEnd = 12;
    t.multipleInputItemGap = 12;
    t.multipleInputItemFontSize = 16;
    t.sheetMargin = 20;
    t.sheetTrailingGap = 8;
    t.sheetHeightPercent = 70;
    t.sheetRadius = 16;
    t.sheetHandleWidth = 32;
    t.sheetHandleHeight = 4;
    t.sheetSlideMs = 250;
    t.sheetDragCloseDistance = 60;
    t.titledDialogRadius = 8;
    t.titledDialogWidthPercent = 75;
    t.titledDialogMaxWidth = 425;
    t.titledDialogButtonWidth = 110;
    t.titledDialogButtonHeight = 48;
    t.titledDialogHeadingGap = 16;
    t.actionDialogButtonGap = 45;
    t.dialogCloseSize = 48;
    t.buttonGlyphSize = 18;
    t.buttonGlyphGap = 4;
    t.toastFontSize = 14;
    // Trees.
    t.treeBranchLabel = QColor(0x42, 0x42, 0x42);
    t.treeExpander = QColor(0x42, 0x42, 0x42);
    t.treeOnSelected = QColor(Qt::white);
    t.treeCompletedLabel = QColor(0x75, 0x75, 0x75);
    t.treeCompletedMark = QColor(0x4C, 0xAF, 0x50);
    t.treeFieldBorder = QColor(Qt::black);
    t.treeFieldLabel = QColor(0x42, 0x42, 0x42);
    t.treeFieldInvalid = QColor(0xB7, 0x1C, 0x1C);
    t.treeSheetBarrier = QColor(0, 0, 0, 128);
    t.treeSheetDragBar = QColor(0xBD, 0xBD, 0xBD);
    t.treeLabelFontSize = 16;
    t.treeRowSpacing = 20;
    t.treeRowSpacingMultiple = 5;
    t.treeLevelIndent = 30;
    t.treeExpanderSize = 28;
    t.treeExpandMs = 130;
    t.treeSuffixWidth = 20;
    t.treeSuffixIconSize = 14;
    t.treeSheetInset = 20;
    t.treeSheetRadius = 16;
    t.treeSheetHeightPercent = 70;
    t.treeFieldRadius = 8;
    t.treeFieldHeight = 48;
    // Second-factor screens.
    t.twoFaCancel = QColor(0xC6, 0x28, 0x28);
    t.twoFaValid = QColor(0x37, 0x84, 0x3B);
    t.twoFaErrorFill = QColor(0xFF, 0xEB, 0xEE);
    t.twoFaErrorText = QColor(0xC6, 0x28, 0x28);
    t.twoFaCellFill = QColor(Qt::white);
    t.twoFaCellBorder = QColor(0xBD, 0xBD, 0xBD);
    t.twoFaCellText = QColor(0x21, 0x21, 0x21);
    t.twoFaLink = QColor(0x04, 0x61, 0x97);
    t.twoFaMargin = 20;
    t.twoFaGap = 16;
    t.twoFaLogoWidth = 200;
    t.twoFaLogoHeight = 140;
    t.twoFaPromptSize = 16;
    t.twoFaPhonePromptSize = 15;
    t.twoFaCellWidth = 44;
    t.twoFaCellHeight = 52;
    t.twoFaCellGap = 8;
    t.twoFaCellRadius = 6;
    t.twoFaCellFontSize = 22;
    t.twoFaErrorRadius = 8;
    t.twoFaErrorPadding = 12;
    t.twoFaOptionSize = 14;
    t.twoFaOptionGap = 4;
    t.twoFaOptionRowGap = 6;
    t.twoFaLinkSize = 14;
    t.twoFaFooterGap = 12;
    t.twoFaPhoneButtonWidth = 150;
    t.twoFaPhoneButtonHeight = 48;
    // Navigation drawer.
    t.drawerFill = QColor(Qt::white);
    t.drawerText = QColor(0x21, 0x21, 0x21);
    t.drawerIcon = QColor(0x75, 0x75, 0x75);
    t.drawerSelected = QColor(0xEE, 0xEE, 0xEE);
    t.drawerDivider = QColor(0xBD, 0xBD, 0xBD);
    t.drawerBarrier = QColor(0, 0, 0, 138);
    t.drawerNameText = QColor(Qt::white);
    t.drawerCompanyText = QColor(0xE0, 0xE0, 0xE0);
    t.drawerLogoutFill = QColor(0xEE, 0xEE, 0xEE);
    t.drawerLogoutText = QColor(0x21, 0x21, 0x21);
    t.languageSelected = QColor(224, 236, 241, 100);
    t.drawerBarFont = QStringLiteral("RobotoMono");
    t.appBarPadding = 12;
    t.appBarButtonSize = 48;
    t.appBarIconSize = 24;
    t.appBarTitleSize = 20;
    t.drawerWidth = 304;
    t.drawerMinGap = 56;
    t.drawerBarHeight = 150;
    t.drawerBarMargin = 20;
    t.drawerBarGap = 12;
    t.drawerLogoSize = 54;
    t.drawerNameSize = 20;
    t.drawerCompanySize = 15;
    t.drawerBackSize = 48;
    t.drawerBackMargin = 10;
    t.drawerListTop = 12;
    t.drawerListEnd = 20;
    t.drawerRowHeight = 48;
    t.drawerRowRadius = 20;
    t.drawerRowGap = 16;
    t.drawerRowFontSize = 14;
    t.drawerIconMargin = 20;
    t.drawerIconSize = 24;
    t.drawerScrollWidth = 6;
    t.drawerDividerWidth = 150;
    t.drawerDividerGap = 8;
    t.drawerLogoutWidth = 180;
    t.drawerLogoutMargin = 24;
    t.drawerLogoutRadius = 30;
    t.drawerLogoutPadding = 16;
    t.drawerLogoutFontSize = 14;
    t.drawerPanelPercent = 75;
    t.drawerPanelMs = 300;
    t.drawerPanelGap = 16;
    t.drawerPanelSide = 30;
    t.languageMobilePercent = 80;
    t.languageWidthPercent = 50;
    t.languageTileHeight = 48;
    t.languageGap = 30;
    t.languageButtonWidth = 150;
    t.languageButtonHeight = 48;
    t.languageDialogPadding = 16;
    t.languageDialogRadius = 8;
    // Sign-in screens.
    t.loginGlyph = QColor(0x75, 0x75, 0x75);
    t.loginVersion = QColor(0x75, 0x75, 0x75);
    t.loginSuggestionFill = QColor(Qt::white);
    t.loginSuggestionText = QColor(0x21, 0x21, 0x21);
    t.loginSuggestionBorder = QColor(0xE0, 0xE0, 0xE0);
    t.loginRowGap = 16;
    t.loginLogoGap = 32;
    t.loginButtonHeight = 48;
    t.loginButtonFontSize = 14;
    t.loginBusySize = 18;
    t.loginGlyphSize = 20;
    t.loginFieldHeight = 48;
    t.loginLinkFontSize = 14;
    t.loginSuggestionRowHeight = 48;
    t.loginSuggestionMaxHeight = 150;
    t.loginVersionFontSize = 12;
    t.loginVersionMargin = 12;
    t.samlTitleFontSize = 18;
    return t;
}

ThemeData makeOnline()
{
    ThemeData t = baseTheme();
    t.name = QStringLiteral("online");
    t.primary = QColor(0x04, 0x61, 0x97);
    t.primaryDark = t.primary;
    t.primaryLight = t.primary;
    t.secondary = QColor(0x00, 0x83, 0x77);
    t.link = t.primary;
    return t;
}

ThemeData makeOffline()
{
    ThemeData t = baseTheme();
    t.name = QStringLiteral("offline");
    // The blue-grey swatch: 500, with 700 and 100 as its dark and light shades.
    t.primary = QColor(0x60, 0x7D, 0x8B);
    t.primaryDark = QColor(0x45, 0x5A, 0x64);
    t.primaryLight = QColor(0xCF, 0xD8, 0xDC);
    t.secondary = QColor(0x75, 0x75, 0x75);
    // The blue-grey itself is too light for text on white.
    t.link = t.primaryDark;
    return t;
}

ThemeData darkened(ThemeData t)
{
    t.name += QStringLiteral("-dark");
    t.dark = true;
    t.surface = QColor(0x2B, 0x2D, 0x31);
    t.onSurface = QColor(0xE8, 0xEA, 0xED);
    t.background = QColor(0x1E, 0x1F, 0x22);
    t.onBackground = QColor(0xE8, 0xEA, 0xED);
    t.pageBackground = QColor(0x1E, 0x1F, 0x22);
    t.onSecondary = QColor(Qt::white);
    t.neutralButton = QColor(0x61, 0x61, 0x61);
    t.noticeInfo = QColor(0x42, 0x42, 0x42);
    // Light tones that read on the dark surfaces.
    t.error = QColor(0xF2, 0x8B, 0x82);
    t.link = QColor(0x8A, 0xB4, 0xF8);
    t.placeholder = QColor(0xBD, 0xC1, 0xC6);

    // Lists.
    t.searchFill = QColor(0x3A, 0x3C, 0x41);
    t.searchOutline = QColor(0x5F, 0x63, 0x68);
    t.onSearch = QColor(0xE8, 0xEA, 0xED);
    t.infoCardFill = QColor(0x2B, 0x2D, 0x31);
    t.infoCardBorder = QColor(0x3C, 0x40, 0x43);
    t.infoLabel = QColor(0xE8, 0xEA, 0xED);
    t.infoValue = QColor(0x64, 0xB5, 0xF6);
    t.infoIcon = QColor(0x6F, 0xB3, 0xDE);
    t.placeholderTint = QColor(0x6E, 0x6E, 0x6E);
    t.placeholderText = QColor(0x9E, 0x9E, 0x9E);
    t.buttonDisabled = QColor(255, 255, 255, 31);
    t.onButtonDisabled = QColor(255, 255, 255, 97);
    t.outlineButtonFill = QColor(0x2B, 0x2D, 0x31);
    t.outlineButtonBorder = QColor(0x5F, 0x63, 0x68);
    t.tileMark = QColor(255, 255, 255, 179);
    t.tileInk = QColor(255, 255, 255, 26);
    // Sheets, inputs, pickers and the titled dialogs: light lines and texts on dark fields.
    t.inputFill = QColor(0x2B, 0x2D, 0x31);
    t.inputText = QColor(0xE8, 0xEA, 0xED);
    t.inputLabel = QColor(0xBD, 0xC1, 0xC6);
    t.inputInvalid = QColor(0xEF, 0x9A, 0x9A);
    t.inputBorder = QColor(0x9A, 0xA0, 0xA6);
    t.inputDisabled = QColor(0x95, 0x95, 0x95);
    t.inputAreaBorder = QColor(0x9A, 0xA0, 0xA6);
    t.sheetBackground = QColor(0x2B, 0x2D, 0x31);
    t.sheetHandle = QColor(0x5F, 0x63, 0x68);
    t.dialogHeading = QColor(0x8A, 0xB4, 0xF8);
    t.deleteCancel = QColor(0x3C, 0x40, 0x43);
    t.onDeleteCancel = QColor(255, 255, 255, 204);
    // Trees.
    t.treeBranchLabel = QColor(0xE0, 0xE0, 0xE0);
    t.treeExpander = QColor(0xBD, 0xBD, 0xBD);
    t.treeCompletedLabel = QColor(0x8A, 0x8D, 0x91);
    t.treeFieldBorder = QColor(0x9A, 0xA0, 0xA6);
    t.treeFieldLabel = QColor(0xE0, 0xE0, 0xE0);
    t.treeFieldInvalid = QColor(0xEF, 0x9A, 0x9A);
    t.treeSheetDragBar = QColor(0x5F, 0x63, 0x68);
    // Second-factor screens.
    t.twoFaErrorFill = QColor(0x4A, 0x22, 0x26);
    t.twoFaErrorText = QColor(0xEF, 0x9A, 0x9A);
    t.twoFaCellFill = QColor(0x2B, 0x2D, 0x31);
    t.twoFaCellBorder = QColor(0x5F, 0x63, 0x68);
    t.twoFaCellText = QColor(0xE8, 0xEA, 0xED);
    t.twoFaLink = QColor(0x8A, 0xB4, 0xF8);
    t.twoFaCancel = QColor(0xEF, 0x9A, 0x9A);
    t.twoFaValid = QColor(0x81, 0xC7, 0x84);
    // Navigation drawer.
    t.drawerFill = QColor(0x2B, 0x2D, 0x31);
    t.drawerText = QColor(0xE8, 0xEA, 0xED);
    t.drawerIcon = QColor(0xBD, 0xC1, 0xC6);
    t.drawerSelected = QColor(0x3C, 0x40, 0x43);
    t.drawerDivider = QColor(0x5F, 0x63, 0x68);
    t.drawerLogoutFill = QColor(0x3C, 0x40, 0x43);
    t.drawerLogoutText = QColor(0xE8, 0xEA, 0xED);
    t.languageSelected = QColor(0x3C, 0x40, 0x43);
    // Sign-in screens.
    t.loginGlyph = QColor(0xBD, 0xBD, 0xBD);
    t.loginVersion = QColor(0x9A, 0xA0, 0xA6);
    t.loginSuggestionFill = QColor(0x30, 0x31, 0x34);
    t.loginSuggestionText = QColor(0xE8, 0xEA, 0xED);
    t.loginSuggestionBorder = QColor(0x5F, 0x63, 0x68);
    return t;
}

// A style sheet that sets a field's colour also sets its hint to that colour at half strength,
// too faint to read; the hint gets its own colour back once the field is styled.
class PlaceholderColour final : public QObject
{
public:
    using QObject::QObject;
    QColor colour;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A repolish (a state property changed) gives the palette back without a polish event.
        const bool styled
                = event->type() == QEvent::Polish || event->type() == QEvent::PaletteChange;
        if (styled && !colour.isValid())
            return false;
        if (styled
            && (qobject_cast<QLineEdit *>(watched) || qobject_cast<QPlainTextEdit *>(watched))) {
            auto *w = static_cast<QWidget *>(watched);
            QPalette p = w->palette();
            if (p.color(QPalette::PlaceholderText) != colour) {
                p.setColor(QPalette::PlaceholderText, colour);
                w->setPalette(p);
            }
        }
        return false;
    }
};

} // namespace

QString cssColour(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
}

const ThemeData &theme()
{
    static const ThemeData data = makeOnline();
    return data;
}

const ThemeData &offlineTheme()
{
    static const ThemeData data = makeOffline();
    return data;
}

const ThemeData &darkTheme()
{
    static const ThemeData data = darkened(makeOnline());
    return data;
}

const ThemeData &darkOfflineTheme()
{
    static const ThemeData data = darkened(makeOffline());
    return data;
}

QPalette paletteOf(const ThemeData &t)
{
    QPalette p;
    p.setColor(QPalette::Window, t.pageBackground);
    p.setColor(QPalette::WindowText, t.onBackground);
    p.setColor(QPalette::Base, t.surface);
    p.setColor(QPalette::AlternateBase, t.background);
    p.setColor(QPalette::Text, t.onSurface);
    p.setColor(QPalette::Button, t.primary);
    p.setColor(QPalette::ButtonText, t.onPrimary);
    p.setColor(QPalette::Highlight, t.primary);
    p.setColor(QPalette::HighlightedText, t.onPrimary);
    p.setColor(QPalette::Link, t.link);
    p.setColor(QPalette::BrightText, t.onError);
    p.setColor(QPalette::ToolTipBase, t.noticeInfo);
    p.setColor(QPalette::ToolTipText, t.onNotice);
    p.setColor(QPalette::PlaceholderText, t.placeholder);
    p.setColor(QPalette::Dark, t.primaryDark);
    p.setColor(QPalette::Light, t.primaryLight);
    return p;
}

QString styleSheetOf(const ThemeData &t)
{
    // Widgets are picked by object name and by their "kind" property.
    QString s;
    s += QStringLiteral("QWidget#page { background: %1; color: %2; }\n")
                 .arg(cssColour(t.pageBackground), cssColour(t.onBackground));
    // A label under a styled widget does not inherit its colour, so each surface names its own.
    s += QStringLiteral("QWidget#page QLabel { color: %1; }\n").arg(cssColour(t.onBackground));
    s += QStringLiteral("QFrame#snackBar, QFrame#globalSnackBar { background: %1; }\n")
                 .arg(cssColour(t.noticeSuccess));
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
                 .arg(t.noticeFontSize)
                 .arg(t.noticePaddingV)
                 .arg(t.noticePaddingH);
    s += QStringLiteral("QWidget#dialogBarrier { background: %1; }\n")
                 .arg(cssColour(t.dialogBarrier));
    s += QStringLiteral("QFrame#dialogCard { background: %1; color: %2; border-radius: %3px; }\n")
                 .arg(cssColour(t.surface), cssColour(t.onSurface))
                 .arg(t.dialogRadius);
    s += QStringLiteral("QFrame#dialogCard QLabel { color: %1; }\n").arg(cssColour(t.onSurface));
    s += QStringLiteral("QLabel#dialogTitle { font-weight: 700; font-size: 16px; }\n");
    s += QStringLiteral("QToolButton#dialogClose { border: none; background: transparent; "
                        "color: %1; font-size: 20px; min-width: %2px; min-height: %2px; }\n")
                 .arg(cssColour(t.onSurface))
                 .arg(t.touchTarget);
    s += listsStyles(t);
    s += startStyles(t);
    s += sheetsStyles(t);
    s += treeStyles(t);
    s += twoFaStyles(t);
    s += drawerStyles(t);
    s += loginStyles(t);
    return s;
}

void applyTheme(QWidget &root, const ThemeData &data)
{
    root.setPalette(paletteOf(data));
    QFont font = root.font();
    font.setFamily(data.fontFamily);
    root.setFont(font);
    // Screens are made apart from the window and put in later; the style sheet fixes their
    // fonts before they join it, so they would keep the system's family.
    QApplication::setFont(font);
    static PlaceholderColour *placeholders = [] {
        auto *filter = new PlaceholderColour(qApp);
        qApp->installEventFilter(filter);
        return filter;
    }();
    placeholders->colour = data.placeholder;
    root.setStyleSheet(styleSheetOf(data));
}

} // namespace tarvik
