#pragma once

// The kit's nodes of the record trees, mapped from the trees' shape (models/tree/record_tree.h),
// and the search filter of the equipment trees.

#include "blocs/equipment/equipment_tree.h"
#include "components/tree/node.h"
#include "models/equipment/equipment.h"
#include "models/stock/stock.h"
#include "models/tree/record_tree.h"

#include <functional>

namespace tarvik {

struct ThemeData;

namespace equipment {

// One node of a record: key the id as text, its name, `expanded` from the record, `parent` and a
// folder glyph when it has children, a green check after completed records with their label in
// grey, and a copy of the record at `level` as data.
Node genNode(const Equipment &record, bool hasChildren, qint64 level, const ThemeData &theme);

// The nodes of treeBranches(items, filter), each made by genNode.
QList<Node> buildTree(const QList<Equipment> &items, const ThemeData &theme,
                      const ValueMap *filter = nullptr);

} // namespace equipment

// The equipment a kit node stands for, or null.
const Equipment *equipmentOfNode(const Node &node);
// `filter` over kit nodes: a copy of `node` with only its retained children, or none.
std::optional<Node> filterEquipmentNode(EquipmentTreeFilter &filter, const Node &node);

namespace article_family {

// The nodes of treeBranches(items): key the id as text, `expanded` from the family, a folder
// glyph on those with children shown, and a copy of the family at its depth as data.
QList<Node> buildTree(const QList<ArticleFamily> &items, const ThemeData &theme);

} // namespace article_family

} // namespace tarvik
