#pragma once

// Draws a TreeViewController as an indented list: one row per node, an expander before each
// parent that opens and closes its subtree with an animation, the selected row highlighted, and
// optional checkboxes. It keeps no selection of its own: it reports taps and toggles, and its
// owner answers with a new controller.

#include "components/tree/node.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace tarvik {

inline constexpr const char *kTreeRowName = "treeRow";
inline constexpr const char *kTreeLabelName = "treeLabel";
inline constexpr const char *kTreeExpanderName = "treeExpander";

struct ThemeData;

enum class ExpanderPosition { Start };
enum class ExpanderType { Caret };
enum class ExpanderModifier { None };
// "ExpanderType.caret" and so on.
QString toString(ExpanderPosition value);
QString toString(ExpanderType value);
QString toString(ExpanderModifier value);

struct ExpanderThemeData
{
    ExpanderPosition position = ExpanderPosition::Start;
    ExpanderType type = ExpanderType::Caret;
    int size = 0; // the box is size + 2 high
    QColor color;
    QColor selectedColor; // on the selected row when checkboxes are off
    ExpanderModifier modifier = ExpanderModifier::None;
    bool animated = true;
    int extraWidth = 0; // room after the glyph

    friend bool operator==(const ExpanderThemeData &, const ExpanderThemeData &) = default;
};

enum class LabelOverflow { Ellipsis };

struct TreeLabelStyle
{
    int fontSize = 0;
    double letterSpacing = 0;
    std::optional<QColor> color; // none: the surrounding text colour

    friend bool operator==(const TreeLabelStyle &, const TreeLabelStyle &) = default;
};

struct TreeViewTheme
{
    QColor primary; // the selected row
    QColor onPrimary; // its label and icon
    QColor text; // the surrounding text colour
    bool dense = false;
    std::optional<int> rowSpacing; // above and below each label; else 10 dense, 15 not
    std::optional<int> levelIndent; // per level before the expander; else the node icon size
    int indentWidth = 0;
    int nodeIconSize = 0;
    QColor nodeIconColor;
    ExpanderThemeData expander;
    TreeLabelStyle leafLabelStyle;
    TreeLabelStyle branchLabelStyle;
    std::optional<LabelOverflow> leafLabelOverflow; // none: the label wraps
    std::optional<LabelOverflow> branchLabelOverflow;
    int expandDurationMs = 0;
    int suffixWidth = 0;
    int suffixIconSize = 0;

    friend bool operator==(const TreeViewTheme &, const TreeViewTheme &) = default;
};

class TreeNodeWidget;

class TreeView : public QWidget
{
    Q_OBJECT
public:
    using SelectHandler = std::function<void(const QString &key)>;
    using ToggleHandler = std::function<void(const QString &key, bool expanded)>;
    // Content under the selected node while it is open; null for none.
    using ContentBuilder = std::function<QWidget *(const Node &node)>;
    // Fresh views for the end of the selected row, each time a row becomes the selected one.
    using RowActions = std::function<QList<QWidget *>()>;

    struct Options
    {
        SelectHandler onSelectNode{};
        ToggleHandler onToggleNode{};
        ContentBuilder selectedContentBuilder{};
        RowActions selectedRowActions{};
        bool parentSelectable = false;
        bool showCheckboxes = false;
        bool shrinkWrap = false; // only as tall as the rows, no scrolling of its own
        QMargins listInsets{};
    };

    TreeView(TreeViewController controller, TreeViewTheme theme, Options options,
             QWidget *parent = nullptr);
    ~TreeView() override;

    const TreeViewController &controller() const { return m_controller; }
    const TreeViewTheme &theme() const { return m_theme; }
    const Options &options() const { return m_options; }

    // Redraws the rows from the new nodes; each row keeps its widgets and its animation.
    void setController(TreeViewController controller);
    void setTheme(TreeViewTheme theme);

    bool isSelected(const Node &node) const;
    // The width the rows size their labels from: the window's, as the screen is the window.
    int screenWidth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class TreeNodeWidget;
    void refreshRows();

    TreeViewController m_controller;
    TreeViewTheme m_theme;
    Options m_options;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<TreeNodeWidget *> m_roots;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace tarvik
