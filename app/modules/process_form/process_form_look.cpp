/*
 * Turns the theme's tokens into the sizes and colours of the process form, and those into one Qt
 * style sheet. makeProcessFormLook fills the plain values; processFormStyle reads them back
 * through processFormLook and writes them into rules. The rules find their widgets by object name
 * or by the dynamic property "kind", so a widget gets its look only when it carries the same name
 * or kind as a selector here. Some values, such as the grid gap, do not enter the style text and
 * are had only from the look itself.
 */
#include "modules/process_form/process_form_look.h"

namespace tarvik {

// The fields of the struct start at 0 or as an invalid QColor, so a field added there must be set
// here too, or it keeps that empty value unnoticed.
ProcessFormLook makeProcessFormLook(const ThemeData &t)
{
    ProcessFormLook l;
    l.gridGap = t.spaceM;
    l.gridMargin = t.spaceM;
    l.requiredIndent = t.spaceL;
    l.requiredFontSize = t.fontXs;
    l.labelLineFontSize = t.fontM;
    l.headerHeight = 45;
    l.backIndent = t.spaceL;
    l.tabHeight = 35;
    l.badgeSize = 22;
    l.badgeGap = t.spaceS;
    l.footerTop = t.spaceL;
    l.placeholderFontSize = t.fontM;
    l.touchTarget = t.touchTarget;
    l.required = t.inputInvalid;
    l.labelText = t.textStrong;
    l.labelRed = t.negative;
    l.labelLine = t.textFaint;
    l.headerFill = t.primary;
    l.onHeader = t.onPrimary;
    // The badge swaps the header's two colours, so it stands out against the header's fill.
    l.badgeFill = t.onPrimary;
    l.onBadge = t.primary;
    l.footerFill = t.surface;
    l.placeholderText = t.textFaint;
    l.placeholderName = t.inputLabel;
    return l;
}

QString processFormStyle(const ThemeData &theme)
{
    const ProcessFormLook &l = processFormLook(theme);
    QString s;
    s += QStringLiteral("QLabel[kind=\"formRequired\"] { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(l.required))
                 .arg(l.requiredFontSize);
    // The red rule has one attribute selector more, so it wins over the plain one. Qt does not
    // match property selectors again by itself: a label whose "red" changes after it was styled
    // must be polished again.
    s += QStringLiteral("QLabel[kind=\"formLabel\"] { color: %1; }\n"
                        "QLabel[kind=\"formLabel\"][red=\"true\"] { color: %2; }\n")
                 .arg(cssColour(l.labelText), cssColour(l.labelRed));
    s += QStringLiteral("QLabel[kind=\"formLabelLine\"] { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(l.labelLine))
                 .arg(l.labelLineFontSize);
    s += QStringLiteral("QLabel[kind=\"formPlaceholder\"] { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(l.placeholderText))
                 .arg(l.placeholderFontSize);
    // The size is the one of the required message, so changing that token changes both.
    s += QStringLiteral("QLabel[kind=\"formPlaceholderName\"] { color: %1; font-size: %2px; "
                        "font-weight: 600; }\n")
                 .arg(cssColour(l.placeholderName))
                 .arg(l.requiredFontSize);
    s += QStringLiteral("QWidget#formHeader { background: %1; }\n"
                        "QWidget#formHeader QToolButton, QWidget#formHeader QLabel { color: %2; "
                        "background: transparent; border: none; }\n")
                 .arg(cssColour(l.headerFill), cssColour(l.onHeader));
    // Both places marked %1 take the single argument, which keeps the target square.
    s += QStringLiteral("QToolButton[kind=\"formBack\"] { min-width: %1px; min-height: %1px; }\n")
                 .arg(l.touchTarget);
    s += QStringLiteral("QWidget#formTabs, QWidget#formTabViewport, QScrollArea#formTabScroll { "
                        "background: transparent; border: none; }\n");
    // The selector repeats the header's name because the header rule above also matches this
    // label; with the kind added it is the more specific one, and its fill replaces the
    // transparent background. Equal minimum and maximum fix the size, and the radius is half of
    // it: 22 / 2 = 11 rounds the badge fully.
    s += QStringLiteral(
                 "QWidget#formHeader QLabel[kind=\"formBadge\"] { background: %1; color: %2; "
                 "border: 1px solid %1; border-radius: %3px; min-width: %4px; "
                 "max-width: %4px; min-height: %4px; max-height: %4px; }\n")
                 .arg(cssColour(l.badgeFill), cssColour(l.onBadge))
                 .arg(l.badgeSize / 2)
                 .arg(l.badgeSize);
    s += QStringLiteral("QWidget#formFooter { background: %1; }\n").arg(cssColour(l.footerFill));
    return s;
}

} // namespace tarvik
