#include "theme/theme.h"

#include "theme/styles_tree.h"

#include <QFont>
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

    t.noticeSuccess = QColor(0x4C, 0xAF, 0x50);
    t.noticeError = QColor(0xFF, 0x52, 0x52);
    t.noticeInfo = QColor(0x21, 0x21, 0x21);
    t.onNotice = QColor(Qt::white);
    t.noticeShadow = QColor(0, 0, 0, 64);
    t.dialogBarrier = QColor(0, 0, 0, 138);
    t.neutralButton = QColor(0x9E, 0x9E, 0x9E);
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
    t.dialogButtonHeight = 35;
    t.dialogButtonGap = 10;
    t.messageDialogHeight = 150;
    t.messageDialogWidthPercent = 60;
    t.busyIndicatorSize = 40;

    // Trees.
    t.treeBranchLabel = QColor(0x42, 0x42, 0x42);
    t.treeExpander = QColor(0x42, 0x42, 0x42);
    t.treeOnSelected = QColor(Qt::white);
    t.treeCompletedLabel = QColor(0x9E, 0x9E, 0x9E);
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
    return t;
}

ThemeData makeOnline()
{
    ThemeData t = baseTheme();
    t.name = QStringLiteral("online");
    t.primary = QColor(0x04, 0x61, 0x97);
    t.primaryDark = t.primary;
    t.primaryLight = t.primary;
    t.secondary = QColor(0x00, 0x96, 0x88);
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
    t.secondary = QColor(0x9E, 0x9E, 0x9E);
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

    // Trees.
    t.treeBranchLabel = QColor(0xE0, 0xE0, 0xE0);
    t.treeExpander = QColor(0xBD, 0xBD, 0xBD);
    t.treeCompletedLabel = QColor(0x8A, 0x8D, 0x91);
    t.treeFieldBorder = QColor(0x9A, 0xA0, 0xA6);
    t.treeFieldLabel = QColor(0xE0, 0xE0, 0xE0);
    t.treeFieldInvalid = QColor(0xEF, 0x9A, 0x9A);
    t.treeSheetDragBar = QColor(0x5F, 0x63, 0x68);
    return t;
}

QString css(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
}

} // namespace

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
    p.setColor(QPalette::Link, t.primary);
    p.setColor(QPalette::BrightText, t.onError);
    p.setColor(QPalette::ToolTipBase, t.noticeInfo);
    p.setColor(QPalette::ToolTipText, t.onNotice);
    p.setColor(QPalette::PlaceholderText, t.neutralButton);
    p.setColor(QPalette::Dark, t.primaryDark);
    p.setColor(QPalette::Light, t.primaryLight);
    return p;
}

QString styleSheetOf(const ThemeData &t)
{
    // Widgets are picked by object name and by their "kind" property.
    QString s;
    s += QStringLiteral("QWidget#page { background: %1; color: %2; }\n")
                 .arg(css(t.pageBackground), css(t.onBackground));
    // A label under a styled widget does not inherit its colour, so each surface names its own.
    s += QStringLiteral("QWidget#page QLabel { color: %1; }\n").arg(css(t.onBackground));
    s += QStringLiteral("QFrame#snackBar, QFrame#globalSnackBar { background: %1; }\n")
                 .arg(css(t.noticeSuccess));
    s += QStringLiteral("QFrame#snackBar[kind=\"error\"], QFrame#globalSnackBar[kind=\"error\"] "
                        "{ background: %1; }\n")
                 .arg(css(t.noticeError));
    s += QStringLiteral("QFrame#snackBar[kind=\"info\"], QFrame#globalSnackBar[kind=\"info\"] "
                        "{ background: %1; }\n")
                 .arg(css(t.noticeInfo));
    s += QStringLiteral("QLabel#noticeText { color: %1; font-size: %2px; padding: %3px %4px; "
                        "background: transparent; }\n")
                 .arg(css(t.onNotice))
                 .arg(t.noticeFontSize)
                 .arg(t.noticePaddingV)
                 .arg(t.noticePaddingH);
    s += QStringLiteral("QWidget#dialogBarrier { background: %1; }\n").arg(css(t.dialogBarrier));
    s += QStringLiteral("QFrame#dialogCard { background: %1; color: %2; border-radius: %3px; }\n")
                 .arg(css(t.surface), css(t.onSurface))
                 .arg(t.dialogRadius);
    s += QStringLiteral("QFrame#dialogCard QLabel { color: %1; }\n").arg(css(t.onSurface));
    s += QStringLiteral("QLabel#dialogTitle { font-weight: 700; font-size: 16px; }\n");
    s += QStringLiteral("QToolButton#dialogClose { border: none; background: transparent; "
                        "color: %1; font-size: 20px; }\n")
                 .arg(css(t.onSurface));
    s += QStringLiteral("QPushButton#validateButton { background: %1; color: %2; border: none; "
                        "border-radius: %3px; }\n")
                 .arg(css(t.primary), css(t.onPrimary))
                 .arg(t.buttonRadius);
    s += QStringLiteral("QPushButton#returnButton { background: %1; color: %2; border: none; "
                        "border-radius: %3px; }\n")
                 .arg(css(t.neutralButton), css(t.onNeutralButton))
                 .arg(t.buttonRadius);
    s += treeStyles(t);
    return s;
}

void applyTheme(QWidget &root, const ThemeData &data)
{
    root.setPalette(paletteOf(data));
    QFont font = root.font();
    font.setFamily(data.fontFamily);
    root.setFont(font);
    root.setStyleSheet(styleSheetOf(data));
}

} // namespace tarvik
