/*
 * Turns the theme's tokens into the sizes and colours of the routine type editor, then into one Qt
 * style sheet. The style sheet takes its values from the look and not from the theme, so a token
 * changes in one place for both. Its rules match widgets by their "kind" property or object name,
 * so a widget without the matching one keeps its ordinary look.
 */
#include "modules/gamme/gamme_look.h"

namespace tarvik {

GammeLook makeGammeLook(const ThemeData &t)
{
    GammeLook l;
    l.margin = t.spaceL;
    l.gap = t.spaceS;
    l.rowHeight = 75;
    // A list line is a touch target plus a small space: 48 and 8 would give 56 px.
    l.lineHeight = t.touchTarget + t.spaceS;
    l.touchTarget = t.touchTarget;
    l.titleSize = t.fontXl;
    l.fontSize = t.fontM;
    l.text = t.textStrong;
    l.heading = t.accentText;
    l.divider = t.line;
    l.fill = t.surface;
    l.validMark = t.positive;
    l.pendingMark = t.iconMuted;
    l.inputFill = t.inputFill;
    l.inputText = t.inputText;
    l.placeholder = t.placeholder;
    return l;
}

QString gammeStyle(const ThemeData &t)
{
    const GammeLook &l = gammeLook(t);
    // Each arg() call fills the lowest markers still left, so the calls below follow the marker
    // numbers and not the order in the text: %7, the font size, stands in the first rule but is
    // filled after %6. Qt reads two digits, so %10 is not %1 with a 0. A new value needs the next
    // free number and a call at the end. QColor::name() gives #rrggbb, without any transparency.
    return QStringLiteral(
                   "QListWidget[kind=\"gammeTypes\"], QTableView[kind=\"gammeTable\"] {"
                   " background: %1; color: %2; border: none; font-size: %7px; }"
                   "QListWidget[kind=\"gammeTypes\"]::item { border-bottom: 1px solid %3;"
                   " min-height: %4px; }"
                   "QTableView[kind=\"gammeTable\"] { gridline-color: %3; }"
                   "QHeaderView::section { background: %1; color: %5; border: none;"
                   " font-weight: bold; padding: 0 %6px; }"
                   "QLabel#gammeTitle { color: %5; font-size: %8px; font-weight: bold; }"
                   "QLabel[kind=\"gammeValid\"] { color: %9; }"
                   "QLabel[kind=\"gammePending\"] { color: %10; }"
                   "QToolButton[kind=\"gammeBack\"] { color: %5; border: none; }"
                   "QPushButton#gammeOpen { text-align: left; color: %2; background: transparent;"
                   " border: none; }"
                   "QLineEdit[kind=\"gammeInput\"] { background: %12; color: %13; }"
                   "QPushButton[kind=\"gammeAction\"], QLineEdit[kind=\"gammeInput\"],"
                   " QComboBox[kind=\"gammeInput\"] { min-height: %11px; }")
            .arg(l.fill.name(), l.text.name(), l.divider.name())
            .arg(l.lineHeight)
            .arg(l.heading.name())
            .arg(l.gap)
            .arg(l.fontSize)
            .arg(l.titleSize)
            .arg(l.validMark.name(), l.pendingMark.name())
            .arg(l.touchTarget)
            .arg(l.inputFill.name(), l.inputText.name());
}

} // namespace tarvik
