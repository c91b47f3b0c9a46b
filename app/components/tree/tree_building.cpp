/*
 * Turns flat lists of equipment and article families into nested nodes for the tree views.
 * treeBranches first works out the shape as branches that hold an index into the list, a depth and
 * child branches; the recursive builders then make one node per branch. Each node carries a copy
 * of its record, which is how the search filter gets from a node back to its equipment.
 */
#include "components/tree/tree_building.h"

#include "components/core/tarvik_icons.h"
#include "core/utils/utilities.h"
#include "theme/theme.h"

namespace tarvik {

namespace {

// The font has no plain folder; parents carry the documents glyph (the pickers draw node icons
// at size 0, so it does not show there).
QChar folderGlyph()
{
    return TarvikIcons::getIconData(QStringLiteral("icon-documents"));
}

QChar checkGlyph()
{
    return TarvikIcons::getIconData(QStringLiteral("icon-valider"));
}

// `branches` must come from this same `items` list, since each index is looked up in it. The whole
// list is passed down unchanged because child branches index into it as well.
QList<Node> equipmentNodes(const QList<Equipment> &items, const QList<TreeBranch> &branches,
                           const ThemeData &theme)
{
    QList<Node> out;
    out.reserve(branches.size());
    for (const TreeBranch &b : branches) {
        // The parent mark and folder glyph follow the branch's own flag, not the number of child
        // nodes built on the next line.
        Node node = equipment::genNode(items.at(b.index), b.hasChildren, b.level, theme);
        node.children = equipmentNodes(items, b.children, theme);
        out.append(std::move(node));
    }
    return out;
}

QList<Node> familyNodes(const QList<ArticleFamily> &items, const QList<TreeBranch> &branches,
                        const ThemeData &theme)
{
    QList<Node> out;
    out.reserve(branches.size());
    for (const TreeBranch &b : branches) {
        const ArticleFamily &f = items.at(b.index);
        Node node;
        node.key = QString::number(f.id);
        node.label = f.name.value_or(QString());
        node.expanded = f.expanded;
        node.suffixIconColor = theme.treeCompletedMark;
        // NodeData::of reads the depth from the record, so the branch's level is set on a copy and
        // the caller's family stays as it was.
        node.data = NodeData::of(f.copyWith(std::nullopt, b.level));
        node.children = familyNodes(items, b.children, theme);
        // Needs the children built just above: here the nodes actually made decide the parent mark
        // and the glyph, and a family without any gets neither.
        if (!node.children.isEmpty()) {
            node.parent = true;
            node.icon = folderGlyph();
        }
        out.append(std::move(node));
    }
    return out;
}

} // namespace

namespace equipment {

Node genNode(const Equipment &record, bool hasChildren, qint64 level, const ThemeData &theme)
{
    Node node;
    node.key = QString::number(record.id);
    node.label = record.name;
    node.expanded = record.expanded.value_or(false);
    node.parent = hasChildren;
    if (hasChildren)
        node.icon = folderGlyph();
    // A record that doesn't say whether it is completed counts as not completed.
    if (record.completed.value_or(false)) {
        node.suffixIcon = checkGlyph();
        node.labelColor = theme.treeCompletedLabel;
    }
    node.suffixIconColor = theme.treeCompletedMark;
    node.data = NodeData::of(record.copyWith({.level = level}));
    return node;
}

QList<Node> buildTree(const QList<Equipment> &items, const ThemeData &theme, const ValueMap *filter)
{
    return equipmentNodes(items, treeBranches(items, filter), theme);
}

} // namespace equipment

// The pointer leads into the node's own data and is good only as long as that node is alive and
// its data unchanged.
const Equipment *equipmentOfNode(const Node &node)
{
    return node.data ? node.data->record.record<Equipment>() : nullptr;
}

std::optional<Node> filterEquipmentNode(EquipmentTreeFilter &filter, const Node &node)
{
    return filter.filterNode(node, &equipmentOfNode);
}

namespace article_family {

QList<Node> buildTree(const QList<ArticleFamily> &items, const ThemeData &theme)
{
    return familyNodes(items, treeBranches(items), theme);
}

} // namespace article_family

} // namespace tarvik
