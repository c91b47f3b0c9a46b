#pragma once

// The one way a tree is shown: the picker owns the controller, draws it with a TreeView in a
// fixed look, and lets the user pick one node (highlighted row) or several (checkboxes). It opens
// the ancestors of the chosen nodes and keeps each node's open state in the node itself.

#include "components/tree/tree_view.h"

#include <QWidget>

namespace tarvik {

struct ThemeData;

// The tree picker's look: `rowSpacing` 5 with checkboxes, else 20; `indent` as the label
// indent and as the room after the expander.
TreeViewTheme treePickerTheme(const ThemeData &theme, bool isMultiple, int indent);

// The picker's selection logic, without painting. A selection is a Value: a key text or null in
// single choice, a list of key texts in multiple choice.
class TreePickerModel
{
public:
    struct Flags
    {
        bool isMultiple = false;
        bool isReadOnly = false;
        bool expandSelected = false;
    };

    TreePickerModel(QList<Node> nodes, Value value, Flags flags);

    const TreeViewController &controller() const { return m_controller; }
    const Value &selected() const { return m_selected; }
    const Flags &flags() const { return m_flags; }

    // A tap on a label or a checkbox. `onChanged` hears the new selection before the model
    // takes it; nothing happens when read-only.
    void select(const QString &key, const std::function<void(const Value &)> &onChanged);
    // The user opened or closed a node.
    void expandNode(const QString &key, bool expanded);
    // The owner gives a value and, when `nodes` is set, a new tree.
    void update(std::optional<QList<Node>> nodes, Value value);

private:
    void updateTree(const Value &selection);
    QList<Node> updatedNodes(const QStringList &keys, const QList<Node> &list) const;
    void expandParentNode(const QString &key);
    void expandParentNodes(const Value &keys);
    void walkUp(const QString &key);

    TreeViewController m_controller;
    Value m_selected;
    Value m_value; // as the owner last gave it
    Flags m_flags;
};

class TreePicker : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        bool isMultiple = false;
        bool isReadOnly = false;
        bool parentSelectable = false;
        bool expandSelected = false;
        int indent = 8;
        TreeView::ContentBuilder selectedContentBuilder{};
        TreeView::RowActions selectedRowActions{};
        QMargins listInsets{};
        bool shrinkWrap = false;
        // The new selection. Do not delete the picker from here (deleteLater is fine).
        std::function<void(const Value &)> onChanged{};
    };

    TreePicker(QList<Node> nodes, Value value, Options options, const ThemeData &theme,
               QWidget *parent = nullptr);

    void setValue(Value value);
    void setNodes(QList<Node> nodes, Value value);

    const TreePickerModel &model() const { return m_model; }
    TreeView &view() const { return *m_view; }

protected:
    // A tap that no row takes leaves the search field above, closing the keyboard.
    void mousePressEvent(QMouseEvent *event) override;

private:
    void redraw();

    Options m_options;
    TreePickerModel m_model;
    TreeView *m_view = nullptr;
};

} // namespace tarvik
