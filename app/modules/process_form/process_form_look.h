#pragma once

// The process form's look, computed from the theme's tokens: the element grid, the required
// message, the labels, the step header and footer.

#include "theme/theme.h"

#include <QColor>
#include <QString>

namespace tarvik {

struct ProcessFormLook
{
    int gridGap = 0; // between tiles
    int gridMargin = 0;
    int requiredIndent = 0; // the required message's left indent
    int requiredFontSize = 0;
    int labelLineFontSize = 0; // the predefined line under a label
    int headerHeight = 0;
    int backIndent = 0;
    int tabHeight = 0;
    int badgeSize = 0;
    int badgeGap = 0;
    int footerTop = 0;
    int placeholderFontSize = 0;
    int touchTarget = 0;

    QColor required;
    QColor labelText;
    QColor labelRed;
    QColor labelLine;
    QColor headerFill;
    QColor onHeader;
    QColor badgeFill;
    QColor onBadge;
    QColor footerFill;
    QColor placeholderText;
    QColor placeholderName;
};

ProcessFormLook makeProcessFormLook(const ThemeData &theme);
inline const ProcessFormLook &processFormLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeProcessFormLook);
}
// Set on the form's own root.
QString processFormStyle(const ThemeData &theme);

} // namespace tarvik
