/*
 * Turns the theme's tokens into the sizes and colours of the process list, some taken from the
 * theme and some fixed here. The style sheet is filled from that same look, so the styled widgets
 * and the rows painted by the delegates agree in their colours.
 */
#include "modules/process_list/process_list_look.h"

namespace tarvik {

ProcessListLook makeProcessListLook(const ThemeData &t)
{
    ProcessListLook l;
    l.cardHeight = 60;
    l.cardPadding = t.spaceXs + 2;
    l.sideInset = 10;
    l.tagWidth = 14;
    l.tagHeight = 32;
    l.tagRadius = t.radiusS;
    l.tagGap = 3;
    l.cellGap = t.space2xs;
    l.wideCellGap = 10;
    l.cardFontSize = t.fontM;
    l.tableFontSize = t.fontM;
    l.tableRowHeight = t.touchTarget;
    l.tableLevelIndent = 5;
    l.barWidth = 13;
    l.barHeight = 32;
    l.headerGap = t.spaceS;
    l.createGlyphSize = 30;
    l.iconMinSize = 18;
    l.pdfGlyphSize = 28;
    l.touchTarget = t.touchTarget;
    l.retryWidth = 220;
    l.text = t.textStrong;
    l.heading = t.accentText;
    l.divider = t.line;
    l.cardFill = t.surface;
    l.selectedFill = t.subtleFill;
    l.errorText = t.negative;
    return l;
}

QString processListStyle(const ThemeData &t)
{
    // Each arg call fills the lowest-numbered markers still left, so the calls must follow %1 to
    // %9 in order; a marker used twice, such as %5, is filled in both places at once.
    // QColor::name() writes #rrggbb and drops any alpha. The rule with failed="true" is the more
    // specific one, so errorText wins over text while that property is set.
    const ProcessListLook &l = processListLook(t);
    return QStringLiteral("QListView[kind=\"processCards\"], QTableView[kind=\"processTable\"] {"
                          " background: %1; color: %2; border: none; }"
                          "QTableView[kind=\"processTable\"] { gridline-color: %3; }"
                          "QHeaderView::section { background: %1; color: %4; border: none;"
                          " font-weight: bold; padding: 0 %5px; }"
                          "QLabel#processListError { color: %2; }"
                          "QLabel#processListError[failed=\"true\"] { color: %6; }"
                          "QToolButton#processFilterName { color: %7; border: none;"
                          " font-weight: bold; min-height: %9px; padding: 0 %5px; }"
                          "QToolButton#processCreate { color: %7; font-size: %8px; border: none;"
                          " min-width: %9px; min-height: %9px; }")
            .arg(l.cardFill.name(), l.text.name(), l.divider.name(), l.heading.name())
            .arg(t.spaceXs)
            .arg(l.errorText.name(), l.heading.name())
            .arg(l.createGlyphSize)
            .arg(l.touchTarget);
}

} // namespace tarvik
