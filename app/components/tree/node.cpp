/*
 * Copies, compares, hashes and exports tree nodes, and searches or rewrites a whole tree through
 * its controller. The tree walks recurse through `children`, so a call on one node or list covers
 * everything below it. One recursive mapper serves both exports: it puts the record itself into
 * the maps and the record's JSON form into the text. Nothing here changes the object it is called
 * on: updateNode returns a new list of roots, and the caller passes it to the controller's
 * copyWith to get a controller that holds the new tree.
 */
#include "components/tree/node.h"

#include "core/json.h"

#include <QHash>

namespace tarvik {

namespace {

// An absent colour becomes a null value. The hex form keeps the alpha in front: red at alpha 128
// gives "#ff0000" with 80 before it, "#80ff0000".
Value colourValue(const std::optional<QColor> &c)
{
    return c ? Value(c->name(QColor::HexArgb)) : Value();
}

// `forText` is handed down unchanged, so one export never mixes records and JSON forms. The
// selected flag, label colour, suffix icon and custom icon are not written, so a node can't be
// rebuilt from its map.
Value mapOf(const Node &node, bool forText)
{
    ValueMap m;
    m.insert(QStringLiteral("key"), node.key);
    m.insert(QStringLiteral("label"), node.label);
    m.insert(QStringLiteral("icon"), node.icon ? Value(qint64(node.icon->unicode())) : Value());
    m.insert(QStringLiteral("iconColor"), colourValue(node.iconColor));
    m.insert(QStringLiteral("selectedIconColor"), colourValue(node.selectedIconColor));
    m.insert(QStringLiteral("expanded"), node.expanded);
    m.insert(QStringLiteral("parent"), node.parent);
    ValueList children;
    children.reserve(node.children.size());
    for (const Node &child : node.children)
        children.append(mapOf(child, forText));
    m.insert(QStringLiteral("children"), Value(std::move(children)));
    // A node without data has no "data" entry at all, while data without a JSON form gives a null
    // entry in the text export.
    if (node.data)
        m.insert(QStringLiteral("data"), forText ? node.data->json : node.data->record);
    return Value(std::move(m));
}

// Only an absent value keeps the field: an empty text, an empty list or `false` counts as given
// and replaces it.
template<class T>
void take(T &field, const std::optional<T> &given)
{
    if (given)
        field = *given;
}

} // namespace

// `dataType` has no counterpart in Changes and comes over with the initial copy.
Node Node::copyWith(const Changes &c) const
{
    Node n = *this;
    take(n.key, c.key);
    take(n.label, c.label);
    take(n.children, c.children);
    take(n.expanded, c.expanded);
    take(n.selected, c.selected);
    take(n.parent, c.parent);
    // From here on the node's own fields are optional too, so `take` could not deduce one T for
    // both arguments; each is assigned by hand.
    if (c.icon)
        n.icon = c.icon;
    if (c.iconColor)
        n.iconColor = c.iconColor;
    if (c.selectedIconColor)
        n.selectedIconColor = c.selectedIconColor;
    if (c.suffixIcon)
        n.suffixIcon = c.suffixIcon;
    if (c.suffixIconColor)
        n.suffixIconColor = c.suffixIconColor;
    if (c.labelColor)
        n.labelColor = c.labelColor;
    if (c.data)
        n.data = c.data;
    if (c.customIcon)
        n.customIcon = c.customIcon;
    return n;
}

ValueMap Node::asMap() const
{
    return mapOf(*this, false).toMap();
}

bool operator==(const Node &a, const Node &b)
{
    // This makes a node equal to itself even when it declares no type or holds no data, where the
    // test below would fail.
    if (&a == &b)
        return true;
    const bool dataOfDeclaredType = a.dataType && b.data && !b.data->record.isNull()
            && b.data->record.toRecord().type() == *a.dataType;
    return dataOfDeclaredType && a.key == b.key && a.label == b.label && a.icon == b.icon
            && a.iconColor == b.iconColor && a.selectedIconColor == b.selectedIconColor
            && a.suffixIcon == b.suffixIcon && a.suffixIconColor == b.suffixIconColor
            && a.labelColor == b.labelColor && a.expanded == b.expanded && a.selected == b.selected
            && a.parent == b.parent && a.children.size() == b.children.size();
}

// Hashes only fields that equality compares, so equal nodes get equal hashes. The number of
// children and the data are left out, which can only cause collisions; adding a field that
// equality ignores would break lookups.
size_t qHash(const Node &n, size_t seed)
{
    const auto colourBits = [](const std::optional<QColor> &c) {
        return c ? c->rgba64() : 0;
    };
    return qHashMulti(seed, n.key, n.label, n.icon ? n.icon->unicode() : 0, colourBits(n.iconColor),
                      colourBits(n.selectedIconColor), n.suffixIcon ? n.suffixIcon->unicode() : 0,
                      colourBits(n.suffixIconColor), colourBits(n.labelColor), n.expanded,
                      n.selected, n.parent);
}

TreeViewController TreeViewController::copyWith(std::optional<QList<Node>> children,
                                                std::optional<QString> selectedKey) const
{
    return TreeViewController(children ? std::move(*children) : m_children,
                              selectedKey ? std::move(selectedKey) : m_selectedKey);
}

// The result points into the controller's own list, or into `parent`, and must not outlive it.
// Null means no node has the key.
const Node *TreeViewController::getNode(const QString &key, const Node *parent) const
{
    const QList<Node> &list = parent ? parent->children : m_children;
    for (const Node &node : list) {
        if (node.key == key)
            return &node;
        if (node.isParent()) {
            if (const Node *found = getNode(key, &node))
                return found;
        }
    }
    return nullptr;
}

QList<Node> TreeViewController::updateNode(const QString &key, const Node &newNode,
                                           const Node *parent) const
{
    const QList<Node> &list = parent ? parent->children : m_children;
    QList<Node> out;
    out.reserve(list.size());
    // A replaced node is not descended into: `newNode` goes in as it is, with its own children
    // instead of the old ones. With root "a" over child "b", updating "b" returns a copy of "a"
    // whose only child is `newNode`.
    for (const Node &node : list) {
        if (node.key == key)
            out.append(newNode);
        else if (node.isParent())
            out.append(node.copyWith({.children = updateNode(key, newNode, &node)}));
        else
            out.append(node);
    }
    return out;
}

ValueList TreeViewController::asMap() const
{
    ValueList out;
    for (const Node &node : m_children)
        out.append(mapOf(node, false));
    return out;
}

QString TreeViewController::toString() const
{
    ValueList out;
    for (const Node &node : m_children)
        out.append(mapOf(node, true));
    return QString::fromUtf8(toJson(Value(std::move(out))));
}

} // namespace tarvik
