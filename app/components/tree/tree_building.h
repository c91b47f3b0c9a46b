#pragma once

// The kit's nodes of the record trees, mapped from the trees' shape (models/tree/record_tree.h),
// and the search filter of the equipment trees.

#include "components/tree/node.h"
#include "models/equipment/equipment.h"
#include "models/stock/stock.h"
#include "models/tree/record_tree.h"

#include <functional>

namespace tarvik {

struct ThemeData;

// The text of an equipment record that the tree search matches, as the user's setting chooses.
using EquipmentRecordText = std::function<QString(const Equipment &)>;

namespace equipment {

// One node of a record: key the id as text, its name, `expanded` from the record, `parent` and a
// folder glyph when it has children, a green check after completed records with their label in
// grey, and a copy of the record at `level` as data.
Node genNode(const Equipment &record, bool hasChildren, qint64 level, const ThemeData &theme);

// The nodes of treeBranches(items, filter), each made by genNode.
QList<Node> buildTree(const QList<Equipment> &items, const ThemeData &theme,
                      const ValueMap *filter = nullptr);

} // namespace equipment

// Keeps the nodes that match a search, with their ancestors, up to a budget of opened nodes.
class EquipmentTreeFilter
{
public:
    EquipmentTreeFilter(QString search, EquipmentRecordText recordText, bool useNfc, int limit);

    // A copy of `node` with only its retained children, or none when it is dropped. A node is
    // retained when the search is empty, when it matches, or when a child is retained; it is
    // opened when the budget was left on entering it.
    std::optional<Node> filter(const Node &node, int level = 0);

private:
    bool matches(const Node &node) const;

    QString m_search;
    EquipmentRecordText m_recordText;
    bool m_useNfc;
    int m_budget;
};

namespace article_family {

// The nodes of treeBranches(items): key the id as text, `expanded` from the family, a folder
// glyph on those with children shown, and a copy of the family at its depth as data.
QList<Node> buildTree(const QList<ArticleFamily> &items, const ThemeData &theme);

} // namespace article_family

} // namespace tarvik
