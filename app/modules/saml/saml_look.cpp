/*
 * Takes the title's size and margin from theme tokens; only the size enters the style sheet, the
 * margin being set by the view.
 */
#include "modules/saml/saml_look.h"

namespace tarvik {

SamlLook makeSamlLook(const ThemeData &t)
{
    SamlLook l;
    l.titleFontSize = t.fontXl;
    l.titleMargin = t.spaceS;
    return l;
}

QString samlStyle(const ThemeData &theme)
{
    return QStringLiteral("QLabel#samlTitle { font-size: %1px; font-weight: 600; }\n")
            .arg(samlLook(theme).titleFontSize);
}

} // namespace tarvik
