/*
 * Turns theme values into the sizes and colours of the process filter, then into one style sheet
 * text. processFilterLook passes makeProcessFilterLook to lookOf, and processFilterStyle reads the
 * resulting look, not the theme's fields. Its selectors match object names and the properties
 * "kind", "chosen" and "active", so these strings must stay equal to the ones the widgets set.
 */
#include "modules/process_filter/process_filter_look.h"

namespace tarvik {

ProcessFilterLook makeProcessFilterLook(const ThemeData &t)
{
    ProcessFilterLook l;
    l.buttonSize = t.touchTarget;
    l.iconSize = t.font2xl;
    l.rowHeight = t.touchTarget;
    l.rowPaddingH = t.spaceM;
    l.rowRadius = t.radiusXs;
    l.rowFontSize = t.fontM;
    // Whole percents: sizeSheet multiplies by them first and divides by 100 after.
    l.sheetMinPercent = 40;
    l.sheetMaxPercent = 75;
    l.pickerPercent = 70;
    l.gap = t.spaceS;
    l.active = t.positive;
    l.inactive = t.glyph;
    l.rowText = t.textStrong;
    l.chosenFill = t.primary;
    l.onChosen = t.onPrimary;
    l.check = t.primary;
    l.divider = t.line;
    return l;
}

QString processFilterStyle(const ThemeData &theme)
{
    const ProcessFilterLook &l = processFilterLook(theme);
    QString s;
    // The button is square because arg puts the button size in both %1 marks; the icon size then
    // fills %2.
    s += QStringLiteral("QToolButton#processFilterButton { border: none; background: transparent; "
                        "min-width: %1px; min-height: %1px; font-size: %2px; }\n")
                 .arg(l.buttonSize)
                 .arg(l.iconSize);
    // The property is compared as text when the widget is polished, so a later change of "active"
    // shows after a new polish.
    s += QStringLiteral("QToolButton#processFilterButton[active=\"true\"] { color: %1; }\n"
                        "QToolButton#processFilterButton[active=\"false\"] { color: %2; }\n")
                 .arg(cssColour(l.active), cssColour(l.inactive));
    // The lists scroll over the sheet's own colour.
    s += QStringLiteral("QScrollArea#processFilterScroll, QWidget#processFilterList "
                        "{ background: transparent; border: none; }\n");
    s += QStringLiteral("QToolButton#processFilterBack { border: none; background: transparent; "
                        "color: %1; font-size: %2px; }\n")
                 .arg(cssColour(l.inactive))
                 .arg(l.iconSize);
    s += QStringLiteral("QPushButton[kind=\"filterRow\"] { text-align: left; border: none; "
                        "border-radius: %1px; min-height: %2px; padding: 0 %3px; font-size: %4px; "
                        "font-weight: 700; color: %5; background: transparent; }\n")
                 .arg(l.rowRadius)
                 .arg(l.rowHeight)
                 .arg(l.rowPaddingH)
                 .arg(l.rowFontSize)
                 .arg(cssColour(l.rowText));
    // The extra attribute makes this rule more specific than the row rule above, so it wins on the
    // two colours while size, padding and font stay.
    s += QStringLiteral("QPushButton[kind=\"filterRow\"][chosen=\"true\"] { background: %1; "
                        "color: %2; }\n")
                 .arg(cssColour(l.chosenFill), cssColour(l.onChosen));
    s += QStringLiteral("QWidget[kind=\"filterSheet\"] QFrame[kind=\"filterDivider\"] { "
                        "background: %1; max-height: 1px; min-height: 1px; }\n")
                 .arg(cssColour(l.divider));
    return s;
}

} // namespace tarvik
