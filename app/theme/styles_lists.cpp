/*
 * Writes the style sheet rules for the toolbar, search field, info cards, buttons, choice tiles
 * and a few small widgets, with the values taken from the theme. Each rule is appended to one
 * string, and their order counts where two rules match the same widget with equal weight. Widgets
 * are found by object name, class or property, so those names are shared with the widget code.
 */
#include "theme/styles_lists.h"

#include "theme/theme.h"

#include <QColor>

namespace tarvik {

QString listsStyles(const ThemeData &t)
{
    QString s;
    // Two names in each label rule, so that it outweighs the page's rule for every label.
    s += QStringLiteral("QFrame#toolbar { background: %1; }\n").arg(cssColour(t.primary));
    s += QStringLiteral("QFrame#searchInput { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; }\n")
                 .arg(cssColour(t.searchFill), cssColour(t.searchOutline))
                 .arg(t.searchRadius);
    // The field has no fill or border of its own, so the rounded frame around it reads as the
    // whole input.
    s += QStringLiteral("QFrame#searchInput QLineEdit#searchField { background: transparent; "
                        "border: none; color: %1; font-size: %2px; }\n")
                 .arg(cssColour(t.onSearch))
                 .arg(t.searchFontSize);
    s += QStringLiteral("QFrame#searchInput QToolButton, QFrame#searchInput QLabel "
                        "{ background: transparent; border: none; color: %1; }\n")
                 .arg(cssColour(t.onSearch));

    s += QStringLiteral("QFrame#infoCard { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; }\n")
                 .arg(cssColour(t.infoCardFill), cssColour(t.infoCardBorder))
                 .arg(t.infoCardRadius);
    s += QStringLiteral("QFrame#infoCard QLabel#infoLabel { color: %1; font-size: %2px; "
                        "font-weight: 400; }\n")
                 .arg(cssColour(t.infoLabel))
                 .arg(t.infoFontSize);
    s += QStringLiteral("QFrame#infoCard QLabel#infoValue { color: %1; font-size: %2px; "
                        "font-weight: 500; }\n")
                 .arg(cssColour(t.infoValue))
                 .arg(t.infoFontSize);
    s += QStringLiteral("QFrame#infoCard QLabel#infoIcon { color: %1; }\n")
                 .arg(cssColour(t.infoIcon));

    // Hands the colour to the widget's tint property instead of styling it directly, so the widget
    // must declare that property.
    s += QStringLiteral("QWidget#noneItem { qproperty-tint: %1; }\n")
                 .arg(cssColour(t.placeholderTint));
    s += QStringLiteral("QWidget#page QLabel#noneItemText { color: %1; font-size: %2px; }\n")
                 .arg(cssColour(t.placeholderText))
                 .arg(t.placeholderFontSize);

    // A style sheet spells the namespace separator as two dashes, because a colon introduces a
    // state there. The selector also matches classes derived from BaseButton.
    s += QStringLiteral("tarvik--BaseButton { background: %1; color: %2; border: none; "
                        "border-radius: %3px; padding: 0; }\n")
                 .arg(cssColour(t.primary), cssColour(t.onPrimary))
                 .arg(t.buttonRadius);
    // Replaces only the two colours for buttons whose kind property is "neutral"; border, radius
    // and padding still come from the rule above.
    s += QStringLiteral("tarvik--BaseButton[kind=\"neutral\"] { background: %1; color: %2; }\n")
                 .arg(cssColour(t.neutralButton), cssColour(t.onNeutralButton));
    // Has to stay after the neutral rule: a state and a property weigh the same in a selector, so
    // the later rule wins, and a disabled neutral button would otherwise keep its neutral colours.
    s += QStringLiteral("tarvik--BaseButton:disabled { background: %1; color: %2; }\n")
                 .arg(cssColour(t.buttonDisabled), cssColour(t.onButtonDisabled));
    // The label's colour is each button's own (its palette); only a disabled one is greyed.
    s += QStringLiteral("QPushButton#outlineButton { background: %1; "
                        "border: 1px solid %2; border-radius: %3px; padding: 0; }\n")
                 .arg(cssColour(t.outlineButtonFill), cssColour(t.outlineButtonBorder))
                 .arg(t.outlineButtonRadius);
    // Changes the text colour alone, so a disabled button keeps its fill and outline.
    s += QStringLiteral("QPushButton#outlineButton:disabled { color: %1; }\n")
                 .arg(cssColour(t.onButtonDisabled));

    // Check boxes and radio buttons share one rule, so both must declare all four properties. The
    // single arg call fills %1 to %4 in the order given.
    s += QStringLiteral("QAbstractButton#tileBox, QAbstractButton#tileRadio { "
                        "qproperty-activeColour: %1; qproperty-markColour: %2; "
                        "qproperty-disabledColour: %3; qproperty-tickColour: %4; }\n")
                 .arg(cssColour(t.primary), cssColour(t.tileMark), cssColour(t.onButtonDisabled),
                      cssColour(t.onPrimary));
    s += QStringLiteral("QWidget#radioTile { qproperty-inkColour: %1; }\n")
                 .arg(cssColour(t.tileInk));
    // Greys the label through its own disabled state, which Qt passes down from a disabled parent.
    s += QStringLiteral("QWidget#page QLabel#tileLabel:disabled { color: %1; }\n")
                 .arg(cssColour(t.onButtonDisabled));

    s += QStringLiteral("QWidget#progress { qproperty-veil: %1; }\n").arg(cssColour(t.busyVeil));
    s += QStringLiteral("QWidget#avatar { qproperty-textColour: %1; }\n")
                 .arg(cssColour(t.onAvatar));
    return s;
}

} // namespace tarvik
