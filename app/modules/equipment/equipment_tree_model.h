#pragma once

// The equipment tree as a Qt item model: one row per node of the core's tree, the equipment id
// under Qt::UserRole, the node's open state under ExpandedRole.

#include <QList>

#include <QAbstractItemModel>

#include <vector>

namespace tarvik {

struct EquipmentNode;

class EquipmentTreeModel final : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole, ExpandedRole };

    explicit EquipmentTreeModel(QObject *parent = nullptr);

    void setNodes(const QList<EquipmentNode> &nodes);
    // Each row's height: a touch target.
    void setRowHeight(int height) { m_rowHeight = height; }
    // The indexes of the nodes that come out opened, parents first.
    QModelIndexList expandedIndexes() const;
    // The index of the equipment, invalid when it is not shown.
    QModelIndex indexOfId(qint64 id) const;
    int nodeCount() const { return static_cast<int>(m_items.size()); }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Item
    {
        qint64 id = 0;
        QString label;
        bool expanded = false;
        int parent = -1;
        int row = 0;
        std::vector<int> children;
    };
    void add(const EquipmentNode &node, int parent, int row);
    void addTree(const EquipmentNode &top, int row);

    std::vector<Item> m_items;
    std::vector<int> m_roots;
    int m_rowHeight = 0;
};

} // namespace tarvik
