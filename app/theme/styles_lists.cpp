#include "theme/styles_lists.h"

#include "theme/theme.h"

#include <QColor>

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

QString listsStyles(const ThemeData &t)
{
    QString s;
    // Two names in each label rule, so that it outweighs the page's rule for every label.
    s += QStringLiteral("QFrame#toolbar { background: %1; }\n").arg(css(t.primary));
    s += QStringLiteral("QFrame#searchInput { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; }\n")
                 .arg(css(t.searchFill), css(t.searchOutline))
                 .arg(t.searchRadius);
    s += QStringLiteral("QFrame#searchInput QLineEdit#searchField { background: transparent; "
                        "border: none; color: %1; font-size: %2px; }\n")
                 .arg(css(t.onSearch))
                 .arg(t.searchFontSize);
    s += QStringLiteral("QFrame#searchInput QToolButton, QFrame#searchInput QLabel "
                        "{ background: transparent; border: none; color: %1; }\n")
                 .arg(css(t.onSearch));

    s += QStringLiteral("QFrame#infoCard { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; }\n")
                 .arg(css(t.infoCardFill), css(t.infoCardBorder))
                 .arg(t.infoCardRadius);
    s += QStringLiteral("QFrame#infoCard QLabel#infoLabel { color: %1; font-size: %2px; "
                        "font-weight: 400; }\n")
                 .arg(css(t.infoLabel))
                 .arg(t.infoFontSize);
    s += QStringLiteral("QFrame#infoCard QLabel#infoValue { color: %1; font-size: %2px; "
                        "font-weight: 500; }\n")
                 .arg(css(t.infoValue))
                 .arg(t.infoFontSize);
    s += QStringLiteral("QFrame#infoCard QLabel#infoIcon { color: %1; }\n").arg(css(t.infoIcon));

    s += QStringLiteral("QWidget#noneItem { qproperty-tint: %1; }\n").arg(css(t.placeholderTint));
    s += QStringLiteral("QWidget#page QLabel#noneItemText { color: %1; font-size: %2px; }\n")
                 .arg(css(t.placeholderText))
                 .arg(t.placeholderFontSize);

    s += QStringLiteral("tarvik--BaseButton { background: %1; color: %2; border: none; "
                        "border-radius: %3px; padding: 0; }\n")
                 .arg(css(t.primary), css(t.onPrimary))
                 .arg(t.buttonRadius);
    s += QStringLiteral("tarvik--BaseButton[kind=\"neutral\"] { background: %1; color: %2; }\n")
                 .arg(css(t.neutralButton), css(t.onNeutralButton));
    s += QStringLiteral("tarvik--BaseButton:disabled { background: %1; color: %2; }\n")
                 .arg(css(t.buttonDisabled), css(t.onButtonDisabled));
    s += QStringLiteral("QPushButton#outlineButton { background: %1; color: %2; "
                        "border: 1px solid %3; border-radius: %4px; padding: 0; }\n")
                 .arg(css(t.outlineButtonFill), css(t.onButtonDisabled), css(t.outlineButtonBorder))
                 .arg(t.outlineButtonRadius);

    s += QStringLiteral("QAbstractButton#tileBox, QAbstractButton#tileRadio { "
                        "qproperty-activeColour: %1; qproperty-markColour: %2; "
                        "qproperty-disabledColour: %3; qproperty-tickColour: %4; }\n")
                 .arg(css(t.primary), css(t.tileMark), css(t.onButtonDisabled), css(t.onPrimary));
    s += QStringLiteral("QWidget#radioTile { qproperty-inkColour: %1; }\n").arg(css(t.tileInk));
    s += QStringLiteral("QWidget#page QLabel#tileLabel:disabled { color: %1; }\n")
                 .arg(css(t.onButtonDisabled));

    s += QStringLiteral("QWidget#progress { qproperty-veil: %1; }\n").arg(css(t.busyVeil));
    s += QStringLiteral("QWidget#avatar { qproperty-textColour: %1; }\n").arg(css(t.onAvatar));
    return s;
}

} // namespace tarvik
