#pragma once

// The look of the activity list and activity equipment screens, computed from the theme's tokens.

#include "components/core/reading_alignment.h"
#include "theme/theme.h"

#include <QColor>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace tarvik::activity_setup {

struct ActivityLook
{
    int sideInset = 0;
    int gap = 0;
    int barHeight = 0; // the screens' application bar
    int headerHeight = 0; // the search header on phones and tablets
    int headerDesktopHeight = 0;
    int rowHeight = 0; // an activity, an activity equipment
    int glyphSize = 0;
    int touchTarget = 0;
    int fontSize = 0;
    int titleSize = 0;
    int dialogWidth = 0; // the create dialog, at most
    int emptyAddWidth = 0; // in place of the create button without the right

    QColor text;
    QColor muted;
    QColor heading;
    QColor divider;
    QColor fill;
    QColor onBar;
    QColor error;
};

ActivityLook makeActivityLook(const ThemeData &theme);
inline const ActivityLook &activityLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeActivityLook);
}
// Set on the root of each activity screen and on the create dialog.
QString activityStyle(const ThemeData &theme);

// A button showing one glyph of the icon font, named by `tip`, styled by `kind`.
QToolButton *activityGlyphButton(const QString &glyph, const QString &tip, const QString &kind,
                                 QWidget *parent);
// The bar's arrow that goes back, pointing to where the reading direction starts.
QToolButton *activityBackButton(QWidget *parent);

} // namespace tarvik::activity_setup
