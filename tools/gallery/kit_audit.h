#pragma once

// Checks a rendered window as a user meets it: every visible text must stand out from what is
// painted behind it by at least 4.5:1, a mark (a text of icon glyphs only) by 3:1, and every
// target a finger taps must be at least 48 px each way. Disabled and read-only widgets are
// checked like the others; so are the cells of item views whatever their delegates paint, the
// tabs of tab bars, the rows of menus and what a kit widget paints itself
// (components/core/painted_text.h). Widgets under a modal layer are left out: they can be
// neither read nor tapped.

#include <QColor>
#include <QString>
#include <QStringList>

class QImage;
class QWidget;

namespace tarvik::gallery {

inline constexpr double kMinTextContrast = 4.5;
inline constexpr double kMinMarkContrast = 3.0;
inline constexpr int kMinTarget = 48;

// WCAG relative luminance and contrast ratio of two opaque colours.
double relativeLuminance(const QColor &colour);
double contrastRatio(const QColor &a, const QColor &b);

// One line per fault, naming the widget (class, object name, text) and the measure. `window`
// may be a popup (a menu, a choice list): its own rows are checked.
QStringList auditWindow(QWidget &window);
// The same against `painted`, the window as grabbed just before.
QStringList auditWindow(QWidget &window, const QImage &painted);

} // namespace tarvik::gallery
