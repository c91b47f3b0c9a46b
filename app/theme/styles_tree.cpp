/*
 * Returns the tree rules as one string: clear backgrounds, a slim scroll bar and the field's error
 * line, coloured from a ThemeData.
 */
#include "theme/styles_tree.h"

#include "theme/theme.h"

namespace tarvik {

QString treeStyles(const ThemeData &t)
{
    QString s;
    s += QStringLiteral("QWidget#treeView, QWidget#treeContent, QScrollArea#treeScroll, "
                        "QWidget#treePicker { background: transparent; }\n");
    // Limited to treeScroll, so other scroll bars keep their look. A 3px radius on a 6px bar
    // rounds the handle's ends, and its 32px minimum keeps it from shrinking to a sliver on long
    // trees. Zero height takes away the arrow buttons, and clear page areas leave only the handle
    // showing.
    s += QStringLiteral("QScrollArea#treeScroll QScrollBar:vertical { background: transparent; "
                        "width: 6px; margin: 0; }\n"
                        "QScrollArea#treeScroll QScrollBar::handle:vertical { background: %1; "
                        "border-radius: 3px; min-height: 32px; }\n"
                        "QScrollArea#treeScroll QScrollBar::add-line:vertical, "
                        "QScrollArea#treeScroll QScrollBar::sub-line:vertical { height: 0; }\n"
                        "QScrollArea#treeScroll QScrollBar::add-page:vertical, "
                        "QScrollArea#treeScroll QScrollBar::sub-page:vertical "
                        "{ background: transparent; }\n")
                 .arg(cssColour(t.treeSheetDragBar));
    // The message under the item row, as the single field shows its own.
    s += QStringLiteral(
                 "QWidget#treeField QLabel#treeFieldError { color: %1; background: transparent; "
                 "font-size: 12px; }\n")
                 .arg(cssColour(t.treeFieldInvalid));
    return s;
}

} // namespace tarvik
