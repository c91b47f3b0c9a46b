#pragma once

// Tree nodes built from flat record lists, the paths shown for a chosen record, and the search
// filter of the equipment trees.

#include "components/tree/node.h"
#include "models/equipment/equipment.h"
#include "models/stock/stock.h"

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

// The roots of the tree: records without parent, each group of children under its parent, all
// sorted by index (absent counts as 0), then by name without case; a record whose parent is not
// in the list is left out. A filter {"filterIds", "valueIds"} makes the listed records the roots
// (at any depth, levels counted from them), and a listed root with children whose id is not in
// "valueIds" gives way to its children.
QList<Node> buildTree(const QList<Equipment> &items, const ThemeData &theme,
                      const ValueMap *filter = nullptr);

// The names from the root down to the record, joined with `separate`. With `from` or `to` set:
// `from` (a number above 0) leaves out that many leading names, keeping at least the last one;
// `to` (a number below the count; "Tout" keeps all) keeps only that many trailing names; the rest
// is joined with "/". "" for an absent id or one no record has.
QString getTreePath(const QList<Equipment> &items, std::optional<qint64> id, const Value &from = {},
                    const Value &to = {}, const QString &separate = QStringLiteral("/"));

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

// The roots: families without parent, in list order, each with the families under it in list
// order; key the id as text, `expanded` from the family, a folder glyph on parents, and a copy of
// the family at its depth as data.
QList<Node> buildTree(const QList<ArticleFamily> &items, const ThemeData &theme);

// The names from the root down to the family, joined with "/"; "" for an absent id or one no
// family has.
QString getTreePath(const QList<ArticleFamily> &items, std::optional<qint64> id);

} // namespace article_family

// An id given as a number or as the text of an integer; none otherwise.
std::optional<qint64> toTreeId(const Value &value);
// toTreeId of each item, leaving out those that give none.
QList<qint64> toTreeIds(const ValueList &values);

} // namespace tarvik
