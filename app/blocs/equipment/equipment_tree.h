#pragma once

// The equipment list as a tree: building it from the parent ids, narrowing it to a part, the
// search that keeps the branches leading to its hits, the path of an equipment and the change
// test of two lists. Plain functions over values; the tree views map the nodes to their own.
//
// Parent links come from the server and may be wrong: an equipment whose parent is missing is
// left out, equipment whose parents cycle are shown from the root (the cycle cut at the first of
// them in the list), and every walk remembers where it has been, so parents that cycle end it.

#include "blocs/equipment/equipment_record_getters.h"
#include "models/equipment/equipment.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <optional>

namespace tarvik {

// A node points into the list it was built from: that list must outlive it, unchanged.
struct EquipmentNode
{
    // Null for a node that stands for no equipment (a search's common root).
    const Equipment *item = nullptr;
    qint64 level = 0; // the node's depth
    QList<EquipmentNode> children;
    // The equipment has children in the list (even when a filter left none here).
    bool parent = false;
    bool expanded = false;

    EquipmentNode() = default;
    EquipmentNode(const EquipmentNode &) = default;
    EquipmentNode(EquipmentNode &&) noexcept = default;
    EquipmentNode &operator=(const EquipmentNode &) = default;
    EquipmentNode &operator=(EquipmentNode &&) noexcept = default;
    // Frees deep trees without one call frame per level.
    ~EquipmentNode();

    qint64 id() const { return item ? item->id : 0; }
    QString key() const { return QString::number(id()); }
    const QString &label() const;
    bool completed() const { return item && item->completed.value_or(false); }
};

// Sibling order: ascending `idx` (none counts as 0), then the lower-cased names.
bool equipmentSiblingLess(const Equipment &a, const Equipment &b);

// The positions in `list` by parent id, in list order; the roots (no parent id) are left out.
QHash<qint64, QList<int>> groupChildren(const QList<Equipment> &list);
// By id; a later duplicate wins.
QHash<qint64, Equipment> groupData(const QList<Equipment> &list);

EquipmentNode genNode(const Equipment &equipment, bool hasChildren, qint64 level);

// "filterIds" and "valueIds": lists of ids; anything else counts as an empty list. The nodes
// point into `list`, so a temporary list is refused.
QList<EquipmentNode> buildTree(const QList<Equipment> &list,
                               const std::optional<ValueMap> &filter = std::nullopt);
QList<EquipmentNode> buildTree(QList<Equipment> &&list,
                               const std::optional<ValueMap> &filter = std::nullopt)
        = delete;
QList<EquipmentNode> filterNodes(const QList<EquipmentNode> &nodes, const ValueMap &filter);
QList<EquipmentNode> updateChildrenLevel(const QList<EquipmentNode> &nodes, qint64 level);

// The hits (by name, else serial number; by RFID code only with `rfid`) followed by their
// ancestors, opened, and their descendants, each opened when it has children.
QList<Equipment> searchTree(const QList<Equipment> &list, const QString &query,
                            std::optional<qint64> selectedId = std::nullopt, bool rfid = false);

// The ancestors of the equipment from the top down, then the equipment; empty when the id is
// not in the list.
QList<Equipment> getTree(const QList<Equipment> &list, qint64 id);
// The names of getTree joined by `separate`, or cut by `from` and `to` (then joined by "/").
QString getTreePath(const QList<Equipment> &list, std::optional<qint64> id, const Value &from = {},
                    const QString &separate = QStringLiteral("/"), const Value &to = {});
QString getEquipmentName(const QStringList &names, const Value &from, const Value &to);

bool isEquipmentListChanged(const std::optional<QList<Equipment>> &a,
                            const std::optional<QList<Equipment>> &b);

// The text of an equipment record that a tree search matches, as the user's setting chooses.
using EquipmentRecordText = std::function<QString(const Equipment &)>;

// The search of the equipment trees (the registry's and the form's tree field) over built
// nodes: keeps the nodes that match and the branches that lead to them; only the first `limit`
// kept nodes come out opened. A match is every word of the search, accents and case aside, in
// the record's text, or with `useNfc` the search within the RFID code.
class EquipmentTreeFilter
{
public:
    EquipmentTreeFilter(QString search, RecordGetterPtr recordGetter, bool useNfc = false,
                        int limit = 300);
    EquipmentTreeFilter(QString search, EquipmentRecordText recordText, bool useNfc = false,
                        int limit = 300);

    std::optional<EquipmentNode> filter(const EquipmentNode &node, int level = 0);
    // Any node type with `children` and `expanded`; `recordOf` gives a node's equipment, or
    // null when it stands for none.
    template<class N, class RecordOf>
    std::optional<N> filterNode(const N &node, const RecordOf &recordOf, int level = 0);
    bool match(const EquipmentNode &node) const { return matchRecord(node.item); }
    bool matchRecord(const Equipment *equipment) const;
    int limit() const { return m_limit; }

private:
    QString m_search;
    QStringList m_terms; // the folded search, split at spaces
    EquipmentRecordText m_recordText;
    bool m_useNfc;
    int m_limit;
};

template<class N, class RecordOf>
std::optional<N> EquipmentTreeFilter::filterNode(const N &node, const RecordOf &recordOf, int level)
{
    const int noted = m_limit--;
    QList<N> kept;
    for (const N &child : node.children) {
        if (std::optional<N> k = filterNode(child, recordOf, level + 1))
            kept.append(std::move(*k));
    }
    if (m_search.isEmpty() || matchRecord(recordOf(node)) || !kept.isEmpty()) {
        N copy = node;
        copy.children = std::move(kept);
        copy.expanded = noted > 0;
        return copy;
    }
    ++m_limit;
    return std::nullopt;
}

// The folded query of an accent- and case-free search, folded once for many texts.
class AccentFreeQuery
{
public:
    explicit AccentFreeQuery(const QString &query);
    bool matches(const std::optional<QString> &text) const;

private:
    QStringList m_terms;
};

} // namespace tarvik
