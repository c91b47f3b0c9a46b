/*
 * Flattens a tree of equipment nodes into one vector and serves it to Qt views. An item's position
 * in that vector is the internal id of its model index, and items refer to their parent and
 * children by position too, so moving between levels is a plain lookup. Ids and labels are copied
 * in, so the source nodes aren't needed once setNodes returns. Positions hold until the next
 * setNodes, which replaces the whole content.
 */
#include "modules/equipment/equipment_tree_model.h"

#include "blocs/equipment/equipment_tree.h"

#include <QSize>

namespace tarvik {

EquipmentTreeModel::EquipmentTreeModel(QObject *parent) : QAbstractItemModel(parent) { }

// The parent must already be in m_items, as its child list is extended here; -1 makes the node a
// root.
void EquipmentTreeModel::add(const EquipmentNode &node, int parent, int row)
{
    const int at = static_cast<int>(m_items.size());
    m_items.push_back(Item{node.id(), node.label(), node.expanded, parent, row, {}});
    if (parent < 0)
        m_roots.push_back(at);
    else
        m_items[static_cast<size_t>(parent)].children.push_back(at);
}

void EquipmentTreeModel::addTree(const EquipmentNode &top, int row)
{
    // A stack of its own: a deep chain of equipment costs no call frames.
    struct Pending
    {
        const EquipmentNode *node;
        int parent;
        int row;
    };
    std::vector<Pending> pending{{&top, -1, row}};
    while (!pending.empty()) {
        const Pending p = pending.back();
        pending.pop_back();
        // Read before add() appends, this is the position the node is about to take, and its
        // children need it as their parent.
        const int at = static_cast<int>(m_items.size());
        add(*p.node, p.parent, p.row);
        // Children are taken in order, so each one's subtree follows it as before.
        for (qsizetype i = p.node->children.size(); i-- > 0;)
            pending.push_back({&p.node->children[i], at, int(i)});
    }
}

void EquipmentTreeModel::setNodes(const QList<EquipmentNode> &nodes)
{
    // The reset makes views drop their old indexes, whose internal ids would point at other items
    // or past the end of the refilled vector.
    beginResetModel();
    m_items.clear();
    m_roots.clear();
    int row = 0;
    for (const EquipmentNode &node : nodes)
        addTree(node, row++);
    endResetModel();
}

QModelIndexList EquipmentTreeModel::expandedIndexes() const
{
    QModelIndexList out;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        // A node marked open but without children is left out, as there is nothing to unfold.
        if (item.expanded && !item.children.empty())
            out.append(createIndex(item.row, 0, quintptr(i)));
    }
    return out;
}

QModelIndex EquipmentTreeModel::indexOfId(qint64 id) const
{
    // A linear search in tree order; if an id occurs twice, the first occurrence is returned.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id)
            return createIndex(m_items[i].row, 0, quintptr(i));
    }
    return {};
}

QModelIndex EquipmentTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const std::vector<int> &list = parent.isValid()
            ? m_items[static_cast<size_t>(parent.internalId())].children
            : m_roots;
    if (row >= static_cast<int>(list.size()))
        return {};
    return createIndex(row, 0, quintptr(list[static_cast<size_t>(row)]));
}

QModelIndex EquipmentTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const int parent = m_items[static_cast<size_t>(child.internalId())].parent;
    if (parent < 0)
        return {};
    // An index needs the parent's row among its own siblings, which was stored when the tree was
    // flattened.
    return createIndex(m_items[static_cast<size_t>(parent)].row, 0, quintptr(parent));
}

int EquipmentTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_roots.size());
    // By Qt's convention children hang under column 0 alone.
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(m_items[static_cast<size_t>(parent.internalId())].children.size());
}

int EquipmentTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant EquipmentTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Item &item = m_items[static_cast<size_t>(index.internalId())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item.label;
    case IdRole:
        return item.id;
    case ExpandedRole:
        return item.expanded;
    case Qt::SizeHintRole:
        // Without a positive height no hint is given and the view's delegate picks the size; the
        // width of 0 leaves the column to the view.
        return m_rowHeight > 0 ? QVariant(QSize(0, m_rowHeight)) : QVariant();
    default:
        return {};
    }
}

} // namespace tarvik
