#include "modules/process_form/choice_look.h"

namespace tarvik {

ChoiceLook makeChoiceLook(const ThemeData &t)
{
    ChoiceLook l;
    l.optionGap = t.spaceXs;
    l.labelGap = t.spaceXs;
    l.labelFontSize = t.fontM;
    l.groupItemGap = t.spaceXs + t.space2xs / 2;
    l.groupIndentTop = t.spaceXs + t.space2xs / 2;
    l.groupIndentStep = t.space2xs + 1;
    l.nestedInset = t.spaceL;
    l.buttonHeight = t.touchTarget;
    l.buttonFontSize = t.fontM;
    l.iconTop = t.spaceXs + t.space2xs / 2;
    l.iconEnd = t.spaceM;
    l.iconSize = t.fontL;
    l.requiredTop = t.space2xs;
    l.label = t.inputLabel;
    l.labelInvalid = t.inputInvalid;
    l.buttonFill = t.subtleFill;
    l.onButton = t.textStrong;
    l.icon = t.primary;
    return l;
}

QString choiceStyle(const ThemeData &theme)
{
    const ChoiceLook &l = choiceLook(theme);
    QString s;
    s += QStringLiteral("QLabel[kind=\"choiceLabel\"] { color: %1; font-size: %2px; "
                        "font-weight: 600; }\n"
                        "QLabel[kind=\"choiceLabel\"][invalid=\"true\"] { color: %3; }\n")
                 .arg(cssColour(l.label))
                 .arg(l.labelFontSize)
                 .arg(cssColour(l.labelInvalid));
    s += QStringLiteral("QPushButton[kind=\"workflowButton\"] { background: %1; color: %2; "
                        "border: none; border-radius: 4px; font-size: %3px; font-weight: 400; "
                        "min-height: %4px; max-height: %4px; }\n"
                        "QPushButton[kind=\"workflowButton\"]:disabled { color: %5; }\n")
                 .arg(cssColour(l.buttonFill), cssColour(l.onButton))
                 .arg(l.buttonFontSize)
                 .arg(l.buttonHeight)
                 .arg(cssColour(l.label));
    s += QStringLiteral("QLabel[kind=\"sequencingIcon\"] { color: %1; font-size: %2px; "
                        "background: transparent; }\n")
                 .arg(cssColour(l.icon))
                 .arg(l.iconSize);
    return s;
}

} // namespace tarvik
