/*
 * Turns the current theme into the sizes and colours of the table element, then turns part of
 * those into a Qt style sheet. tableElementStyle gets its look through the header's accessor,
 * which hands makeTableElementLook to lookOf, so the style sheet and code that reads the look
 * directly share the same numbers. The rules select widgets by their "kind" property, and headers
 * and labels also by "invalid", so a widget without the matching property gets none of this
 * styling. Column widths, row height, gaps and the grid's glyph colours appear in no rule and have
 * to be read from the look itself.
 */
#include "modules/process_form/table_element_look.h"

namespace tarvik {

TableElementLook makeTableElementLook(const ThemeData &t)
{
    TableElementLook l;
    // The column and row limits are fixed pixels, so they stay the same in every theme, unlike the
    // spacings and fonts below.
    l.columnMinWidth = 200;
    l.columnMaxWidth = 300;
    l.rowMaxHeight = 75;
    l.cellPadding = t.spaceXs;
    l.headerFontSize = t.fontM;
    l.labelFontSize = t.fontL;
    l.cardRadius = t.radiusS - 1;
    l.cardPadding = t.spaceS;
    l.cardGap = t.spaceS;
    l.lineGap = t.space2xs + 1;
    l.inputGap = t.spaceXs;
    l.formInset = t.spaceM;
    l.sectionGap = t.spaceL;
    // The width grows with the theme's spacing: a spaceL of 16 would give 116 pixels.
    l.addButtonWidth = 100 + t.spaceL;
    l.addButtonHeight = t.touchTarget;
    l.addIconSize = 30;
    l.actionWidth = t.touchTarget;
    l.actionGlyphSize = 22;
    l.rowFontSize = t.fontM;
    l.header = t.accentText;
    l.headerInvalid = t.inputInvalid;
    l.label = t.accentText;
    l.labelInvalid = t.inputInvalid;
    l.text = t.textStrong;
    l.line = t.line;
    l.card = t.surface;
    l.deleteFill = t.deleteAction;
    // The lighter grey of the edit action leaves its white glyph unreadable.
    l.editFill = t.neutralButton;
    l.onAction = t.onNeutralButton;
    l.actionGlyph = t.iconMuted;
    l.deleteGlyph = t.negative;
    // The primary blue read 2.48:1 on the dark page; the accent's text tone reads in both.
    l.addIcon = t.accentText;
    l.busyVeil = t.busyVeil;
    return l;
}

QString tableElementStyle(const ThemeData &theme)
{
    // Qt evaluates property selectors when a widget is polished, so a change of "invalid" on a
    // shown label needs a repolish before the other colour appears.
    const TableElementLook &l = tableElementLook(theme);
    QString s;
    s += QStringLiteral("QLabel[kind=\"tableHeader\"] { color: %1; font-size: %2px; "
                        "font-weight: 700; padding: %3px; }\n"
                        "QLabel[kind=\"tableHeader\"][invalid=\"true\"] { color: %4; }\n")
                 .arg(cssColour(l.header))
                 .arg(l.headerFontSize)
                 .arg(l.cellPadding)
                 .arg(cssColour(l.headerInvalid));
    s += QStringLiteral("QLabel[kind=\"tableLabel\"] { color: %1; font-size: %2px; "
                        "font-weight: 700; }\n"
                        "QLabel[kind=\"tableLabel\"][invalid=\"true\"] { color: %3; }\n")
                 .arg(cssColour(l.label))
                 .arg(l.labelFontSize)
                 .arg(cssColour(l.labelInvalid));
    // Equal minimum and maximum heights pin the rule to one pixel whatever room the layout offers.
    s += QStringLiteral("QFrame[kind=\"tableRule\"] { background: %1; border: none; "
                        "min-height: 1px; max-height: 1px; }\n")
                 .arg(cssColour(l.line));
    s += QStringLiteral("QFrame[kind=\"tableCard\"] { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; }\n"
                        "QFrame[kind=\"tableCard\"] QLabel { border: none; }\n")
                 .arg(cssColour(l.card), cssColour(l.line))
                 .arg(l.cardRadius);
    s += QStringLiteral("QLabel[kind=\"tableLine\"] { color: %1; }\n").arg(cssColour(l.text));
    // Each arg call fills the lowest marker left, in every place it occurs, so the one action
    // width sets both minimum sides and keeps the buttons square. The order of the calls must
    // follow the marker numbers.
    s += QStringLiteral("QToolButton[kind=\"tableDelete\"], QToolButton[kind=\"tableEdit\"] { "
                        "color: %1; border: none; border-radius: 4px; font-family: TarvikIcons; "
                        "font-size: 20px; min-width: %2px; min-height: %2px; }\n"
                        "QToolButton[kind=\"tableDelete\"] { background: %3; }\n"
                        "QToolButton[kind=\"tableEdit\"] { background: %4; }\n")
                 .arg(cssColour(l.onAction))
                 .arg(l.actionWidth)
                 .arg(cssColour(l.deleteFill), cssColour(l.editFill));
    s += QStringLiteral("QToolButton[kind=\"tableAddIcon\"] { color: %1; border: none; "
                        "background: transparent; font-family: TarvikIcons; font-size: %2px; "
                        "min-width: %3px; min-height: %3px; }\n")
                 .arg(cssColour(l.addIcon))
                 .arg(l.addIconSize)
                 .arg(l.actionWidth);
    s += QStringLiteral("QWidget[kind=\"tableBusy\"] { background: %1; }\n")
                 .arg(cssColour(l.busyVeil));
    return s;
}

} // namespace tarvik
