#pragma once

// The kit's pictograms (the TarvikIcons font) on the routine views' small buttons, marks and
// menu entries, instead of text characters the fonts may lack.

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QToolButton;

namespace tarvik {
class BaseButton;
}

namespace tarvik::gamme {

// The glyph of the icon name as the text of the button or label, in the icon font. The look's
// style sheet gives its size and colour.
void setGlyph(QAbstractButton *button, const QString &iconName);
void setGlyph(QLabel *label, const QString &iconName);
// The glyph as a picture, for a menu entry.
QIcon glyphIcon(const QString &iconName, const QColor &colour, int size);
// The "more actions" button of a line: the kit's vertical dots, its menu opened on a tap, with
// no arrow of its own beside them.
QToolButton *rowMenuButton(const QString &accessibleName);
// The kit's grey button with its glyph before the label, wide enough for the whole label.
BaseButton *actionButton(const QString &label, const QString &iconName,
                         std::function<void()> onPressed);

} // namespace tarvik::gamme
