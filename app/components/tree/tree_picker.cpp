/*
 * Keeps which nodes of a tree are chosen and which are open, and shows the result through a
 * TreeView. The model changes its controller by replacing it with an edited copy; the widget
 * around it forwards taps to the model and then hands the new controller to the view, which holds
 * its own copy. Single choice lives in the controller's selected key, multiple choice in the
 * `selected` flags of the nodes, so the two take different paths. Taps change the current
 * selection only, while the value the owner gave is remembered apart and decides whether ancestors
 * are opened again.
 */
#include "components/tree/tree_picker.h"

#include "components/kit_look.h"
#include "theme/theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSet>
#include <QVBoxLayout>

namespace tarvik {

TreeViewTheme treePickerTheme(const ThemeData &theme, bool isMultiple, int indent)
{
    TreeViewTheme t;
    t.primary = theme.primary;
    t.onPrimary = theme.onPrimary;
    t.text = theme.onSurface;
    t.dense = false;
    t.rowSpacing = isMultiple ? kitLook().treeRowSpacingMultiple : kitLook().treeRowSpacing;
    t.levelIndent = kitLook().treeLevelIndent;
    // With icons of size 0, a node without an icon gets a blank of 0 + indent before its label: an
    // indent of 30 moves the label by 30.
    t.indentWidth = indent;
    t.nodeIconSize = 0; // node icons take no room
    t.nodeIconColor = theme.treeExpander;
    // Transparent too, so a suffix icon without a colour of its own does not show unless its row
    // is highlighted.
    t.nodeIconColor.setAlpha(0);
    t.expander.size = kitLook().treeExpanderSize;
    t.expander.color = theme.treeExpander;
    t.expander.selectedColor = theme.treeOnSelected;
    t.expander.extraWidth = indent;
    t.leafLabelStyle = {kitLook().treeLabelFontSize, 0.3, std::nullopt};
    t.branchLabelStyle = {kitLook().treeLabelFontSize, 0.1, theme.treeBranchLabel};
    t.leafLabelOverflow = LabelOverflow::Ellipsis;
    t.branchLabelOverflow = LabelOverflow::Ellipsis;
    t.expandDurationMs = kitLook().treeExpandMs;
    t.suffixWidth = kitLook().treeSuffixWidth;
    t.suffixIconSize = kitLook().treeSuffixIconSize;
    return t;
}

namespace {

// The keys of a multiple selection; items that are not texts match no node.
QStringList keysOf(const Value &selection)
{
    QStringList keys;
    if (selection.isList()) {
        for (const Value &v : selection.toList())
            keys.append(v.isText() ? v.toText() : QString());
    } else if (selection.isText()) {
        keys.append(selection.toText());
    }
    return keys;
}

bool sameValue(const Value &a, const Value &b)
{
    // A list the owner gives is a new one, whatever it holds.
    if (a.isList() || b.isList())
        return false;
    // An equal single choice counts as no change, so ancestors the user has closed in the meantime
    // stay closed.
    return a == b;
}

} // namespace

TreePickerModel::TreePickerModel(QList<Node> nodes, Value value, Flags flags)
    : m_selected(value), m_value(value), m_flags(flags)
{
    std::optional<QString> selectedKey;
    if (!m_flags.isMultiple && value.isText())
        selectedKey = value.toText();
    m_controller = TreeViewController(std::move(nodes), selectedKey);
    if (!m_flags.isMultiple && !(value.isText() && value.toText().isEmpty()))
        expandParentNode(m_selected.isText() ? m_selected.toText() : QString());
    updateTree(m_selected);
    expandParentNodes(m_selected);
}

void TreePickerModel::select(const QString &key,
                             const std::function<void(const Value &)> &onChanged)
{
    if (m_flags.isReadOnly)
        return;
    if (m_flags.isMultiple) {
        // Anything but a list counts as an empty selection. The tapped key is toggled: with a and
        // b chosen, a tap on a leaves b, and a tap on c gives a, b, c, the new key last.
        ValueList list = m_selected.isList() ? m_selected.toList() : ValueList();
        const qsizetype at = list.indexOf(Value(key));
        if (at >= 0)
            list.removeAt(at);
        else
            list.append(Value(key));
        const Value selection(std::move(list));
        if (onChanged)
            onChanged(selection);
        // The tapped selection is taken after the owner has heard it, so a value the owner sets
        // during that call is replaced here.
        updateTree(selection);
        return;
    }
    // A second tap on the chosen node clears the choice: the owner hears a null value and the
    // controller gets an empty key in place of the old one.
    if (m_selected.isText() && m_selected.toText() == key) {
        if (onChanged)
            onChanged(Value());
        m_selected = Value();
        m_controller = m_controller.copyWith(std::nullopt, QString());
    } else {
        if (onChanged)
            onChanged(Value(key));
        m_selected = Value(key);
        m_controller = m_controller.copyWith(std::nullopt, key);
    }
}

// Copies a multiple selection into the flags that the checkboxes show. Single choice needs none of
// this, as its highlight comes from the controller's key.
void TreePickerModel::updateTree(const Value &selection)
{
    if (!m_flags.isMultiple || selection.isNull())
        return;
    QList<Node> nodes = updatedNodes(keysOf(selection), m_controller.children());
    m_selected = selection;
    m_controller = m_controller.copyWith(std::move(nodes));
}

// Copies the tree level by level, setting each flag by whether the node's key is listed. The other
// fields come along with the copy, so open nodes stay open.
QList<Node> TreePickerModel::updatedNodes(const QStringList &keys, const QList<Node> &list) const
{
    QList<Node> out;
    out.reserve(list.size());
    for (const Node &node : list) {
        Node copy = node.copyWith({.selected = keys.contains(node.key)});
        if (node.isParent())
            copy.children = updatedNodes(keys, node.children);
        out.append(std::move(copy));
    }
    return out;
}

void TreePickerModel::expandNode(const QString &key, bool expanded)
{
    const Node *node = m_controller.getNode(key);
    if (!node || node->expanded == expanded)
        return;
    const Node open = node->copyWith({.expanded = expanded});
    m_controller = m_controller.copyWith(m_controller.updateNode(key, open));
}

// Opens the ancestors of a node, not the node itself, by following parent ids. With c under b
// under a, a start at c opens b, then a. The walk ends at a record without a parent id, at a
// parent that is not in the tree, or at a node without data.
void TreePickerModel::walkUp(const QString &key)
{
    const Node *start = m_controller.getNode(key);
    if (!start || !start->data || !start->data->hasParentId())
        return;
    NodeData current = *start->data;
    // Ids met on the way: records that name each other as parents end the walk.
    QSet<QString> seen{key};
    while (current.hasParentId()) {
        // If x and y name each other, a start at x opens y and stops here when y leads back to x.
        if (seen.contains(current.parentKey()))
            return;
        seen.insert(current.parentKey());
        const Node *found = m_controller.getNode(current.parentKey());
        if (!found)
            return;
        // A copy, because `found` was obtained from the controller that the next statement
        // replaces.
        const Node parent = *found;
        m_controller = m_controller.copyWith(
                m_controller.updateNode(parent.key, parent.copyWith({.expanded = true})));
        if (!parent.data)
            return;
        current = *parent.data;
    }
}

void TreePickerModel::expandParentNode(const QString &key)
{
    walkUp(key);
}

void TreePickerModel::expandParentNodes(const Value &keys)
{
    // Tests the owner's value and not the argument, so callers must have set m_value before.
    const bool empty = m_value.isNull() || (m_value.isList() && m_value.toList().isEmpty())
            || (m_value.isText() && m_value.toText().isEmpty());
    if (!m_flags.isMultiple || empty)
        return;
    for (const QString &key : keysOf(keys))
        walkUp(key);
}

void TreePickerModel::update(std::optional<QList<Node>> nodes, Value value)
{
    const Value old = m_value;
    m_value = value;
    m_selected = value;
    std::optional<QString> key;
    if (!m_flags.isMultiple && value.isText())
        key = value.toText();
    bool expandedSelected = false;
    if (nodes) {
        // The new tree brings its own open states; those of the old tree are not carried over.
        m_controller = TreeViewController(std::move(*nodes), key);
        updateTree(value);
        if (key && m_flags.expandSelected) {
            expandNode(*key, true);
            expandedSelected = true;
        }
    }
    // A list is never the same as the last one, so a multiple choice goes on to set its flags and
    // open its ancestors each time.
    if (sameValue(old, value))
        return;
    if (!m_flags.isMultiple) {
        if (key)
            m_controller = m_controller.copyWith(std::nullopt, key);
        expandParentNode(key.value_or(QString()));
        if (m_flags.expandSelected && !expandedSelected && key)
            expandNode(*key, true);
    }
    updateTree(m_selected);
    expandParentNodes(m_selected);
}

// The flags are read from m_options because the parameter has been moved from by then; this relies
// on m_options being declared before m_model.
TreePicker::TreePicker(QList<Node> nodes, Value value, Options options, const ThemeData &theme,
                       QWidget *parent)
    : QWidget(parent), m_options(std::move(options)),
      m_model(std::move(nodes), std::move(value),
              {m_options.isMultiple, m_options.isReadOnly, m_options.expandSelected})
{
    setObjectName(QStringLiteral("treePicker"));
    TreeView::Options view;
    view.onSelectNode = [this](const QString &key) {
        m_model.select(key, m_options.onChanged);
        redraw();
    };
    view.onToggleNode = [this](const QString &key, bool expanded) {
        m_model.expandNode(key, expanded);
        redraw();
    };
    view.selectedContentBuilder = m_options.selectedContentBuilder;
    view.selectedRowActions = m_options.selectedRowActions;
    view.parentSelectable = m_options.parentSelectable;
    view.showCheckboxes = m_options.isMultiple;
    view.shrinkWrap = m_options.shrinkWrap;
    view.listInsets = m_options.listInsets;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new TreeView(m_model.controller(),
                          treePickerTheme(theme, m_options.isMultiple, m_options.indent),
                          std::move(view), this);
    layout->addWidget(m_view);
}

void TreePicker::setValue(Value value)
{
    m_model.update(std::nullopt, std::move(value));
    redraw();
}

void TreePicker::setNodes(QList<Node> nodes, Value value)
{
    m_model.update(std::move(nodes), std::move(value));
    redraw();
}

void TreePicker::redraw()
{
    m_view->setController(m_model.controller());
}

void TreePicker::mousePressEvent(QMouseEvent *event)
{
    // Carets, labels and checkboxes accept their own presses, so those do not arrive here. The
    // focused widget may be anywhere in the application, or there may be none.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    event->accept();
}

} // namespace tarvik
