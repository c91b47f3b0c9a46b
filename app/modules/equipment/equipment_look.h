#pragma once

// The equipment screens' look, computed from the theme's tokens.

#include "components/core/reading_alignment.h"
#include "theme/theme.h"

#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QToolButton;
class QWidget;

namespace tarvik {

struct EquipmentLook
{
    int sideInset = 0;
    int rowGap = 0; // between the fields of a tab
    int sectionGap = 0; // above a list, above a footer
    int rowHeight = 0; // a tree row, a list row
    int progressSize = 0;
    int barWidth = 0; // the colour bar of a journal row
    int barHeight = 0;
    int fontSize = 0;
    int titleSize = 0;
    int treeIndent = 0;
    int touchTarget = 0;

    QColor text;
    QColor muted;
    QColor heading;
    QColor divider;
    QColor fill;
    QColor selectedFill;
    QColor barFallback;
};

EquipmentLook makeEquipmentLook(const ThemeData &theme);
inline const EquipmentLook &equipmentLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeEquipmentLook);
}
// Set on the registry page and on the detail page.
QString equipmentStyle(const ThemeData &theme);
// The kit's outline look for the equipment's outline buttons, which carry names of their own
// (the kit finds its own by name); part of equipmentStyle, and set alone where a view sits on
// another feature's screen.
QString equipmentButtonStyle(const ThemeData &theme);

// A button showing one glyph of the icon font, a touch target on each side, named by `tip`.
QToolButton *equipmentGlyphButton(const QString &glyph, const QString &tip, QWidget *parent);
// The arrow that goes back, pointing to where the reading direction starts.
QToolButton *equipmentBackButton(QWidget *parent);
// What failed, in plain words, over a "Réessayer" button that runs `retry`; `centred` in the
// box's height, for a box that takes a whole page.
QWidget *equipmentRetryBox(const QString &message, std::function<void()> retry, QWidget *parent,
                           bool centred = false);

} // namespace tarvik
