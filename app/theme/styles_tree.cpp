#include "theme/styles_tree.h"

#include "theme/theme.h"

namespace tarvik {

namespace {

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

QString treeStyles(const ThemeData &t)
{
    QString s;
    s += QStringLiteral("QWidget#treeView, QWidget#treeContent, QScrollArea#treeScroll, "
                        "QWidget#treePicker { background: transparent; }\n");
    s += QStringLiteral("QScrollArea#treeScroll QScrollBar:vertical { background: transparent; "
                        "width: 6px; margin: 0; }\n"
                        "QScrollArea#treeScroll QScrollBar::handle:vertical { background: %1; "
                        "border-radius: 3px; min-height: 32px; }\n"
                        "QScrollArea#treeScroll QScrollBar::add-line:vertical, "
                        "QScrollArea#treeScroll QScrollBar::sub-line:vertical { height: 0; }\n"
                        "QScrollArea#treeScroll QScrollBar::add-page:vertical, "
                        "QScrollArea#treeScroll QScrollBar::sub-page:vertical "
                        "{ background: transparent; }\n")
                 .arg(css(t.treeSheetDragBar));
    // The field that opens a tree sheet: a label line, then a read-only box.
    s += QStringLiteral("QWidget#treeField QLabel#treeFieldLabel { color: %1; font-weight: 600; "
                        "background: transparent; }\n")
                 .arg(css(t.treeFieldLabel));
    s += QStringLiteral(
                 "QWidget#treeField QLabel#treeFieldLabel[kind=\"invalid\"] { color: %1; }\n")
                 .arg(css(t.treeFieldInvalid));
    s += QStringLiteral("QFrame#treeFieldBox { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; min-height: %4px; }\n")
                 .arg(css(t.surface), css(t.treeFieldBorder))
                 .arg(t.treeFieldRadius)
                 .arg(t.treeFieldHeight - 2);
    s += QStringLiteral("QFrame#treeFieldBox[kind=\"invalid\"] { border: 2px solid %1; }\n")
                 .arg(css(t.treeFieldInvalid));
    s += QStringLiteral("QFrame#treeFieldBox[kind=\"readOnly\"] { background: %1; }\n")
                 .arg(css(t.background));
    s += QStringLiteral("QWidget#treeField QFrame#treeFieldBox QLabel { color: %1; background: "
                        "transparent; "
                        "font-size: 16px; }\n")
                 .arg(css(t.onSurface));
    s += QStringLiteral("QWidget#treeField QFrame#treeFieldBox QLabel#treeFieldPlaceholder { "
                        "color: %1; }\n")
                 .arg(css(t.neutralButton));
    s += QStringLiteral("QFrame#treeFieldBox QLabel#treeFieldMore { color: %1; }\n")
                 .arg(css(t.neutralButton));
    s += QStringLiteral("QFrame#treeFieldBox QScrollArea, QFrame#treeFieldBox QScrollArea > "
                        "QWidget > QWidget { background: transparent; border: none; }\n");
    s += QStringLiteral(
                 "QWidget#treeField QLabel#treeFieldError { color: %1; background: transparent; "
                 "font-size: 12px; }\n")
                 .arg(css(t.treeFieldInvalid));
    // The sheet that slides up over a dimmed window.
    s += QStringLiteral("QWidget#treeSheetBarrier { background: %1; }\n")
                 .arg(css(t.treeSheetBarrier));
    s += QStringLiteral("QFrame#treeSheet { background: %1; color: %2; "
                        "border-top-left-radius: %3px; border-top-right-radius: %3px; }\n")
                 .arg(css(t.surface), css(t.onSurface))
                 .arg(t.treeSheetRadius);
    s += QStringLiteral("QFrame#treeSheet QLabel { color: %1; background: transparent; }\n")
                 .arg(css(t.onSurface));
    s += QStringLiteral("QFrame#treeSheetDragBar { background: %1; border-radius: 2px; }\n")
                 .arg(css(t.treeSheetDragBar));
    s += QStringLiteral("QLineEdit#treeSearch { background: %1; color: %2; border: 1px solid %3; "
                        "border-radius: %4px; padding: 0 12px; min-height: %5px; "
                        "font-size: 16px; }\n")
                 .arg(css(t.surface), css(t.onSurface), css(t.treeFieldBorder))
                 .arg(t.treeFieldRadius)
                 .arg(t.treeFieldHeight - 2);
    s += QStringLiteral("QLineEdit#treeSearch:focus { border: 1px solid %1; }\n")
                 .arg(css(t.primary));
    s += QStringLiteral("QFrame#treeSheet QLabel#treeNone, QWidget#page QLabel#treeNone { color: "
                        "%1; font-size: 18px; }\n")
                 .arg(css(t.neutralButton));
    return s;
}

} // namespace tarvik
