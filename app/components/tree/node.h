#pragma once

// The nodes of every tree the application shows, and the controller that holds a tree's roots and
// its single selected key. Both are values: a change makes new nodes and a new controller.

#include "core/value.h"

#include <QChar>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>

#include <optional>
#include <typeindex>

namespace tarvik {

// What a node stands for: the record, with the depth the view indents by and the id of the
// parent record, whose text form is the parent node's key.
struct NodeData
{
    Value record;
    qint64 level = 0;
    Value parentId; // null for a root
    Value json; // the record's JSON form for the controller's text form; null when it has none

    // Any record with `level` and `parentId` members (optional integers).
    template<class T>
    static NodeData of(const T &item)
    {
        NodeData d;
        d.record = Value::fromRecord(item);
        d.level = item.level.value_or(0);
        if (item.parentId)
            d.parentId = Value(*item.parentId);
        if constexpr (requires { Value(item.toJson()); })
            d.json = Value(item.toJson());
        return d;
    }

    bool hasParentId() const { return !parentId.isNull(); }
    QString parentKey() const { return parentId.textForm(); }
};

struct Node
{
    QString key;
    QString label;
    std::optional<QColor> labelColor; // while the node is not the selected one
    std::optional<QChar> icon;
    std::optional<QColor> iconColor;
    std::optional<QColor> selectedIconColor;
    std::optional<QChar> suffixIcon;
    std::optional<QColor> suffixIconColor; // while the node is not selected
    bool expanded = false;
    bool selected = false; // ticked in a multiple choice
    std::optional<NodeData> data;
    QList<Node> children;
    bool parent = false; // a parent even without children
    std::optional<QPixmap> customIcon; // drawn in place of `icon`
    // The record type a node accepts as equal data; none accepts any, and then a node is equal
    // to itself only.
    std::optional<std::type_index> dataType;

    bool isParent() const { return !children.isEmpty() || parent; }

    struct Changes
    {
        std::optional<QString> key{};
        std::optional<QString> label{};
        std::optional<QList<Node>> children{};
        std::optional<bool> expanded{};
        std::optional<bool> selected{};
        std::optional<bool> parent{};
        std::optional<QChar> icon{};
        std::optional<QColor> iconColor{};
        std::optional<QColor> selectedIconColor{};
        std::optional<QChar> suffixIcon{};
        std::optional<QColor> suffixIconColor{};
        std::optional<QColor> labelColor{};
        std::optional<NodeData> data{};
        std::optional<QPixmap> customIcon{};
    };
    // A given value replaces the field; nothing can be cleared.
    Node copyWith(const Changes &changes) const;

    // "key", "label", "icon", "iconColor", "selectedIconColor", "expanded", "parent", "children",
    // then "data" when there is some.
    ValueMap asMap() const;

    // Same own fields and flags, the same number of children, and the other's data of the type
    // this node declares. Children, the data's value and the custom icon are not compared.
    friend bool operator==(const Node &a, const Node &b);
};

size_t qHash(const Node &node, size_t seed = 0);

class TreeViewController
{
public:
    TreeViewController() = default;
    explicit TreeViewController(QList<Node> children, std::optional<QString> selectedKey = {})
        : m_children(std::move(children)), m_selectedKey(std::move(selectedKey))
    { }

    const QList<Node> &children() const { return m_children; }
    // Absent or "" selects no node.
    const std::optional<QString> &selectedKey() const { return m_selectedKey; }

    TreeViewController copyWith(std::optional<QList<Node>> children,
                                std::optional<QString> selectedKey = {}) const;

    // The first node with the key, depth first, a node before its descendants; in `parent`'s
    // subtree when given.
    const Node *getNode(const QString &key, const Node *parent = nullptr) const;
    // The list searched (the roots, or `parent`'s children) with every node of the key, at any
    // depth, replaced by `newNode`; the controller is unchanged.
    QList<Node> updateNode(const QString &key, const Node &newNode,
                           const Node *parent = nullptr) const;

    ValueList asMap() const;
    // asMap as JSON text.
    QString toString() const;

private:
    QList<Node> m_children;
    std::optional<QString> m_selectedKey;
};

} // namespace tarvik
