#pragma once

// The shape of the record trees (equipment, article families) built from flat lists: which
// record sits under which, in what order, and where a parent cycle ends a branch; the paths
// shown for a chosen record; the ids a tree value may hold. Plain values: the tree views map a
// branch to their own nodes.

#include "core/value.h"
#include "models/equipment/equipment.h"
#include "models/stock/stock.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// One record of a tree and the branches under it.
struct TreeBranch
{
    // The record's position in the list the tree was built from.
    qsizetype index = 0;
    // The depth, counted from the branch's root.
    qint64 level = 0;
    // The record has children in the list, also when a cycle leaves none here.
    bool hasChildren = false;
    QList<TreeBranch> children;

    friend bool operator==(const TreeBranch &, const TreeBranch &) = default;
};

namespace equipment {

// The roots: records without parent, each group of children under its parent, all sorted by
// index (absent counts as 0), then by name without case; a record whose parent is not in the
// list is left out, and a record met again below itself is not expanded again. A filter
// {"filterIds", "valueIds"} makes the listed records the roots (at any depth, levels counted
// from them), and a listed root with children whose id is not in "valueIds" gives way to its
// children.
QList<TreeBranch> treeBranches(const QList<Equipment> &items, const ValueMap *filter = nullptr);

// The names from the root down to the record, joined with `separate`. With `from` or `to` set:
// `from` (a number above 0) leaves out that many leading names, keeping at least the last one;
// `to` (a number below the count; "Tout" keeps all) keeps only that many trailing names; the rest
// is joined with "/". "" for an absent id or one no record has.
QString getTreePath(const QList<Equipment> &items, std::optional<qint64> id, const Value &from = {},
                    const Value &to = {}, const QString &separate = QStringLiteral("/"));

} // namespace equipment

namespace article_family {

// The roots: families without parent, in list order, each with the families under it in list
// order; a family met again below itself is not expanded again.
QList<TreeBranch> treeBranches(const QList<ArticleFamily> &items);

// The names from the root down to the family, joined with "/"; "" for an absent id or one no
// family has.
QString getTreePath(const QList<ArticleFamily> &items, std::optional<qint64> id);

} // namespace article_family

// An id given as a number or as the text of an integer; none otherwise.
std::optional<qint64> toTreeId(const Value &value);
// toTreeId of each item, leaving out those that give none.
QList<qint64> toTreeIds(const ValueList &values);

} // namespace tarvik
