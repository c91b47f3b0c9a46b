/*
 * Turns a flat list of equipment, linked by parent ids, into a sorted tree of nodes, and narrows
 * it by filter ids or by search text. buildTree groups list positions under their parent id, sorts
 * each group, grows nodes down from the parentless equipment, then makes a second pass for parent
 * cycles that no root leads to; a given filter is applied last. searchTree stays on the flat list
 * and returns the hits with their ancestors and descendants, while getTree and the functions after
 * it turn one equipment's ancestors into a path or a name. Nodes point into the caller's list
 * instead of copying equipment, so that list's storage must outlive them unchanged.
 */
#include "blocs/equipment/equipment_tree.h"

#include "blocs/equipment/equipment_log.h"
#include "core/utils/utilities.h"
#include "core/value_ids.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tarvik {

namespace {

// Collects the integer ids of the list under `key`. A missing key or a value that is no list gives
// an empty set, and entries that are not integers, ids written as text among them, are skipped.
QSet<qint64> idSet(const ValueMap &filter, const char *key)
{
    QSet<qint64> ids;
    const Value &v = filter.value(key);
    if (!v.isList())
        return ids;
    for (const Value &id : v.toList()) {
        if (id.isInt())
            ids.insert(id.toInt());
    }
    return ids;
}

// Sibling order over positions in the list; the lower-cased names are made once, when needed.
class SiblingOrder
{
public:
    explicit SiblingOrder(const QList<Equipment> &list)
        : m_list(list), m_lower(static_cast<size_t>(list.size())),
          m_lowered(static_cast<size_t>(list.size()), false)
    { }

    // A missing idx counts as 0, so it ties with an explicit 0 and comes after a negative one;
    // ties go to the lower-cased name. equipmentSiblingLess states the same order for two loose
    // items, so the two must change together.
    bool operator()(int a, int b)
    {
        const qint64 ia = m_list[a].idx.value_or(0);
        const qint64 ib = m_list[b].idx.value_or(0);
        if (ia != ib)
            return ia < ib;
        return lower(a) < lower(b);
    }

    void sort(QList<int> &positions)
    {
        // The lambda goes through `this` because the algorithm takes its comparator by value:
        // handing over *this would copy both caches. Siblings equal in idx and name keep their
        // list order.
        std::stable_sort(positions.begin(), positions.end(),
                         [this](int a, int b) { return (*this)(a, b); });
    }

private:
    // The returned reference survives the lowering of a second name, since m_lower has its full
    // size from the constructor on and does not grow.
    const QString &lower(int i)
    {
        const auto at = static_cast<size_t>(i);
        if (!m_lowered[at]) {
            m_lower[at] = m_list[i].name.toLower();
            m_lowered[at] = true;
        }
        return m_lower[at];
    }

    const QList<Equipment> &m_list;
    std::vector<QString> m_lower;
    std::vector<bool> m_lowered;
};

// Builds the nodes below the roots with a stack of its own, so a deep chain costs no call
// frames. `onPath` holds the ids from the root down to the node being filled: an equipment met
// again below itself (duplicate ids that cycle) is shown but not expanded a second time. Items
// in `cut` are roots of their own and are skipped where their parent lists them.
class TreeBuilder
{
public:
    TreeBuilder(const QList<Equipment> &list, const QHash<qint64, QList<int>> &groups,
                const std::vector<bool> &cut, std::vector<bool> &reached)
        : m_list(list), m_groups(groups), m_cut(cut), m_reached(reached)
    { }

    // Fills the tree depth first. The frames point to `top` and to nodes below it, so `top` must
    // stay where it is until the loop ends.
    EquipmentNode build(int root)
    {
        EquipmentNode top = node(root, 0);
        const QList<int> *kids = expandable(top);
        if (!kids)
            return top;
        struct Frame
        {
            EquipmentNode *node;
            const QList<int> *kids;
            qsizetype next;
        };
        std::vector<Frame> stack{{&top, kids, 0}};
        m_onPath.insert(top.item->id);
        while (!stack.empty()) {
            Frame &frame = stack.back();
            // All children are done, so the id leaves the path; the same id may then still be
            // expanded in another branch.
            if (frame.next == frame.kids->size()) {
                m_onPath.remove(frame.node->item->id);
                stack.pop_back();
                continue;
            }
            // `next` moves on before anything is pushed: push_back may reallocate the stack, after
            // which `frame` must not be used.
            const int at = frame.kids->at(frame.next++);
            // No item is cut during buildTree's first pass. The root given to build() is not
            // tested, so a cut item still opens its own tree; for parents 1 -> 2 -> 1 with 1 cut,
            // the tree is 1 with 2 below it and stops there.
            if (m_cut[static_cast<size_t>(at)])
                continue;
            EquipmentNode *parent = frame.node;
            // Reserved to the group's size: appending never moves the nodes the stack points to.
            parent->children.append(node(at, parent->level + 1));
            EquipmentNode *child = &parent->children.last();
            if (m_onPath.contains(child->item->id))
                continue;
            if (const QList<int> *below = expandable(*child)) {
                m_onPath.insert(child->item->id);
                stack.push_back({child, below, 0});
            }
        }
        return top;
    }

private:
    EquipmentNode node(int at, qint64 level)
    {
        // buildTree reads these marks after the first pass to tell whether some equipment was left
        // out.
        m_reached[static_cast<size_t>(at)] = true;
        const Equipment &e = m_list[at];
        const auto group = m_groups.constFind(e.id);
        return genNode(e, group != m_groups.cend() && !group->isEmpty(), level);
    }

    // The children to build under `node`, their room reserved; null when it has none.
    const QList<int> *expandable(EquipmentNode &node) const
    {
        // node() sets `parent` only when the group exists and is not empty, so the lookup below
        // finds an entry and can be dereferenced.
        if (!node.parent)
            return nullptr;
        const QList<int> &kids = *m_groups.constFind(node.item->id);
        node.children.reserve(kids.size());
        return &kids;
    }

    const QList<Equipment> &m_list;
    const QHash<qint64, QList<int>> &m_groups;
    const std::vector<bool> &m_cut;
    std::vector<bool> &m_reached;
    QSet<qint64> m_onPath;
};

// The tree is rebuilt at each search keystroke: the same bad data is said once, not each time.
void reportCycleOnce(const QList<qint64> &cutIds)
{
    // Static because the memory must last between calls, and guarded because trees may be built on
    // several threads. Only the latest ids are kept: a different set is reported, and so is a
    // return to the earlier one.
    static std::mutex guard;
    static QList<qint64> lastReported;
    const std::lock_guard lock(guard);
    if (cutIds == lastReported)
        return;
    lastReported = cutIds;
    qCWarning(lcLogicEquipment).noquote()
            << "equipment whose parents cycle, shown at the root:" << cutIds;
}

// The positions, among those not `reached`, where a chain of parents closes on itself: for each
// cycle its first member in the list. Chains that end at a missing parent give none.
QList<int> cycleCuts(const QList<Equipment> &list, const std::vector<bool> &reached)
{
    // Only unreached equipment can be in an unreached cycle: a reached id expands its children.
    QHash<qint64, int> byId;
    for (int i = 0; i < list.size(); ++i) {
        if (!reached[static_cast<size_t>(i)])
            byId.insert(list[i].id, i);
    }
    // 0: not walked yet; w + 1: met on walk w; -1: walked before, settled.
    std::vector<int> mark(static_cast<size_t>(list.size()), 0);
    QList<int> cuts;
    for (int start = 0; start < list.size(); ++start) {
        if (reached[static_cast<size_t>(start)] || mark[static_cast<size_t>(start)] != 0)
            continue;
        QList<int> walk;
        int at = start;
        for (;;) {
            // Stored as start + 1 because start 0 would otherwise look like "not walked yet".
            mark[static_cast<size_t>(at)] = start + 1;
            walk.append(at);
            const std::optional<qint64> parentId = list[at].parentId;
            const auto parent = parentId ? byId.constFind(*parentId) : byId.cend();
            if (parent == byId.cend())
                break; // a missing parent
            const int next = *parent;
            // The walk has met itself, so the cycle starts at `next`; what came before is only a
            // chain leading in. With positions 0, 1, 2 holding ids 3, 1, 2 and parents 1, 2, 1,
            // the walk is [0, 1, 2] and comes back to position 1: `from` is 1 and the cut is
            // position 1, not 0.
            if (mark[static_cast<size_t>(next)] == start + 1) {
                const qsizetype from = walk.indexOf(next);
                cuts.append(*std::min_element(walk.cbegin() + from, walk.cend()));
                break;
            }
            if (mark[static_cast<size_t>(next)] != 0)
                break; // joins a walk already settled
            at = next;
        }
        // Settling the walk stops later starts here, so each position is walked once and a cycle
        // yields one cut however many chains lead into it.
        for (int w : walk)
            mark[static_cast<size_t>(w)] = -1;
    }
    return cuts;
}

// Changes the level of this node alone; its children keep theirs until updateChildrenLevel
// renumbers them.
EquipmentNode withLevel(const EquipmentNode &node, qint64 level)
{
    EquipmentNode copy = node;
    copy.level = level;
    return copy;
}

// Keeps the topmost match of each branch with its whole subtree, renumbered from level 0; matches
// further down stay inside it and are not listed again. A node that does not match is dropped and
// its children are searched in its place.
void collectFiltered(const QList<EquipmentNode> &nodes, const QSet<qint64> &filterIds,
                     QList<EquipmentNode> &kept)
{
    for (const EquipmentNode &node : nodes) {
        if (filterIds.contains(node.id())) {
            EquipmentNode copy = withLevel(node, 0);
            copy.children = updateChildrenLevel(node.children, 1);
            kept.append(std::move(copy));
        } else {
            collectFiltered(node.children, filterIds, kept);
        }
    }
}

Equipment opened(const Equipment &e, bool expanded)
{
    Equipment copy = e;
    copy.expanded = expanded;
    return copy;
}

// An empty result means "no bound given" to getEquipmentName, which is not the same as 0.
std::optional<qint64> integerOf(const Value &v)
{
    return idFromValue(v, IdForm::Int | IdForm::TrimmedText);
}

} // namespace

// Empty parts are kept, so an empty query becomes one empty term, which occurs in every text.
// Doubled spaces add such terms too and change nothing in the result.
AccentFreeQuery::AccentFreeQuery(const QString &query)
    : m_terms(removeAccents(query).split(u' ', Qt::KeepEmptyParts))
{ }

// The terms may occur in any order and inside words: "pompe 2" matches "2 pompes". A null text
// does not match even an empty query, while an empty text does.
bool AccentFreeQuery::matches(const std::optional<QString> &text) const
{
    if (!text)
        return false;
    const QString folded = removeAccents(*text);
    return std::all_of(m_terms.cbegin(), m_terms.cend(),
                       [&folded](const QString &term) { return folded.contains(term); });
}

bool equipmentSiblingLess(const Equipment &a, const Equipment &b)
{
    const qint64 ia = a.idx.value_or(0);
    const qint64 ib = b.idx.value_or(0);
    if (ia != ib)
        return ia < ib;
    return a.name.toLower() < b.name.toLower();
}

// Maps a parent id to the positions of its children, in list order. Parentless equipment is in no
// group, and a key may be an id that the list does not hold. The positions are good only while the
// list is unchanged.
QHash<qint64, QList<int>> groupChildren(const QList<Equipment> &list)
{
    QHash<qint64, QList<int>> groups;
    for (int i = 0; i < list.size(); ++i) {
        if (const std::optional<qint64> parentId = list[i].parentId)
            groups[*parentId].append(i);
    }
    return groups;
}

// Copies the equipment into the map; where an id occurs twice, the later one stays.
QHash<qint64, Equipment> groupData(const QList<Equipment> &list)
{
    QHash<qint64, Equipment> byId;
    byId.reserve(list.size());
    for (const Equipment &e : list)
        byId.insert(e.id, e);
    return byId;
}

EquipmentNode::~EquipmentNode()
{
    if (children.isEmpty())
        return;
    // Each list is emptied of its grandchildren before it goes, so no destructor recurses.
    std::vector<QList<EquipmentNode>> pending;
    pending.push_back(std::move(children));
    while (!pending.empty()) {
        QList<EquipmentNode> level = std::move(pending.back());
        pending.pop_back();
        // Looping over a shared list through non-const references would first deep-copy it, and
        // its nodes still belong to another holder.
        if (!level.isDetached())
            continue; // shared: only a reference goes
        // Once its children are moved out, a node's own destructor returns at the check above, so
        // freeing `level` goes no deeper than one call.
        for (EquipmentNode &node : level) {
            if (!node.children.isEmpty())
                pending.push_back(std::move(node.children));
        }
    }
}

// Returns a reference, so a node without equipment needs a string that outlives the call; hence
// the static one.
const QString &EquipmentNode::label() const
{
    static const QString none;
    return item ? item->name : none;
}

// Stores the address of `equipment`, so a temporary must not be passed. `parent` only says that
// children exist; `children` stays empty until the caller fills it.
EquipmentNode genNode(const Equipment &equipment, bool hasChildren, qint64 level)
{
    EquipmentNode node;
    node.item = &equipment;
    node.level = level;
    node.parent = hasChildren;
    node.expanded = equipment.expanded.value_or(false);
    return node;
}

// Equipment whose parent id is set but not found in the list is no root, so neither it nor what
// hangs below it enters the tree.
QList<EquipmentNode> buildTree(const QList<Equipment> &list, const std::optional<ValueMap> &filter)
{
    SiblingOrder order(list);
    QHash<qint64, QList<int>> groups = groupChildren(list);
    // Sorted before the builder runs, because it appends children in group order and does not sort
    // them again.
    for (QList<int> &group : groups)
        order.sort(group);
    QList<int> roots;
    for (int i = 0; i < list.size(); ++i) {
        if (!list[i].parentId)
            roots.append(i);
    }
    order.sort(roots);

    // The builder holds both vectors by reference: it fills `reached`, and cuts set further down
    // take effect in its later builds.
    std::vector<bool> cut(static_cast<size_t>(list.size()), false);
    std::vector<bool> reached(static_cast<size_t>(list.size()), false);
    TreeBuilder builder(list, groups, cut, reached);
    QList<EquipmentNode> nodes;
    nodes.reserve(roots.size());
    for (int root : roots)
        nodes.append(builder.build(root));

    if (std::find(reached.cbegin(), reached.cend(), false) != reached.cend()) {
        const QList<int> cuts = cycleCuts(list, reached);
        if (!cuts.isEmpty()) {
            QList<qint64> cutIds;
            for (int at : cuts) {
                // Every cut is marked before the first of them is built, or a build could still
                // expand another cut item below its parent.
                cut[static_cast<size_t>(at)] = true;
                cutIds.append(list[at].id);
            }
            reportCycleOnce(cutIds);
            for (int at : cuts)
                nodes.append(builder.build(at));
            // The cut roots were appended at the end, so the whole top level is sorted again. A
            // node's `item` points into the list's storage, and subtracting constData() gives back
            // the position that `order` compares by.
            std::stable_sort(nodes.begin(), nodes.end(),
                             [&order, &list](const EquipmentNode &a, const EquipmentNode &b) {
                                 return order(int(a.item - list.constData()),
                                              int(b.item - list.constData()));
                             });
        }
    }
    // No filter gives the whole tree, whereas a filter without any "filterIds" gives an empty one.
    if (!filter)
        return nodes;
    return filterNodes(nodes, *filter);
}

// "filterIds" picks the subtrees and "valueIds" tells which of their top nodes stay visible. With
// filterIds [5], no valueIds and 7 and 8 below 5, the result is 7 and 8 at level 0. A childless 5
// would stay itself, and the children are not checked against "valueIds".
QList<EquipmentNode> filterNodes(const QList<EquipmentNode> &nodes, const ValueMap &filter)
{
    const QSet<qint64> filterIds = idSet(filter, "filterIds");
    const QSet<qint64> valueIds = idSet(filter, "valueIds");
    QList<EquipmentNode> kept;
    collectFiltered(nodes, filterIds, kept);
    QList<EquipmentNode> out;
    for (const EquipmentNode &node : kept) {
        if (!valueIds.contains(node.id()) && !node.children.isEmpty())
            out.append(updateChildrenLevel(node.children, 0));
        else
            out.append(node);
    }
    return out;
}

// Returns copies with `level` at the top and one more at each step down; the nodes passed in keep
// their levels. It recurses once per level of depth.
QList<EquipmentNode> updateChildrenLevel(const QList<EquipmentNode> &nodes, qint64 level)
{
    QList<EquipmentNode> out;
    out.reserve(nodes.size());
    for (const EquipmentNode &node : nodes) {
        EquipmentNode copy = withLevel(node, level);
        copy.children = updateChildrenLevel(node.children, level + 1);
        out.append(std::move(copy));
    }
    return out;
}

// The result is flat: first the hits in list order, then their ancestors and descendants in the
// order found. An empty query returns the list as it is, even with a selected id.
QList<Equipment> searchTree(const QList<Equipment> &list, const QString &query,
                            std::optional<qint64> selectedId, bool rfid)
{
    if (query.isEmpty() || list.isEmpty())
        return list;

    const AccentFreeQuery folded(query);
    const QString lowerQuery = query.toLower();
    QList<int> hits;
    QSet<qint64> hitIds;
    for (int i = 0; i < list.size(); ++i) {
        const Equipment &e = list[i];
        // The selected equipment counts as a hit whatever the query says.
        bool match = selectedId && e.id == *selectedId;
        if (!match && rfid) {
            const QString code = e.general ? e.general->codeRfid.value_or(QString()) : QString();
            match = code.toLower().contains(lowerQuery);
        } else if (!match) {
            // All terms must occur in the name or all in the serial; they are not shared out
            // between the two. A missing serial is searched as an empty text.
            match = folded.matches(e.name)
                    || folded.matches(e.general ? e.general->serial.value_or(QString())
                                                : QString());
        }
        if (match) {
            hits.append(i);
            hitIds.insert(e.id);
        }
    }
    if (hits.isEmpty())
        return {};

    // Indices into the list, so the whole site is not copied for a search.
    QHash<qint64, int> byId; // a later duplicate wins
    QHash<qint64, QList<int>> children;
    byId.reserve(list.size());
    children.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        byId.insert(list[i].id, i);
        // Parentless equipment is filed under -1. Keys appear only along with a first child, so
        // hasChildren can test for the key alone.
        children[list[i].parentId.value_or(-1)].append(i);
    }
    const auto hasChildren = [&children](qint64 id) {
        return children.contains(id);
    };

    // The found set: first insertion wins; equal equipment (by value) count once.
    QList<std::pair<int, bool>> found; // index, expanded
    QMultiHash<qint64, int> foundById; // id -> position in `found`
    const auto insert = [&](int index, bool expanded) {
        const Equipment &e = list[index];
        // Several entries may share an id, because duplicates that differ in content are each
        // kept; only the same position or an equal value is turned away.
        const auto range = foundById.equal_range(e.id);
        for (auto it = range.first; it != range.second; ++it) {
            const int other = found[*it].first;
            if (other == index || list[other] == e)
                return;
        }
        // The size is taken before the append, so it is the position the new entry is about to
        // get.
        foundById.insert(e.id, int(found.size()));
        found.append({index, expanded});
    };

    QList<Equipment> out;
    out.reserve(hits.size());
    for (int hitIndex : hits) {
        const Equipment &hit = list[hitIndex];
        // Up to the root; parents that cycle end the walk where it has been already.
        QSet<qint64> visited{hit.id};
        std::optional<qint64> parentId = hit.parentId;
        while (parentId && !visited.contains(*parentId)) {
            visited.insert(*parentId);
            const auto parent = byId.constFind(*parentId);
            if (parent == byId.cend())
                break;
            const Equipment &p = list[*parent];
            // A parent that is itself a hit is put in `out` by its own turn and would otherwise
            // appear twice. The walk still goes on above it.
            if (!hitIds.contains(p.id))
                insert(*parent, true);
            parentId = p.parentId;
        }
        // The selected equipment is opened even without children; other childless hits keep the
        // `expanded` they came with.
        const bool opens = hasChildren(hit.id) || (selectedId && hit.id == *selectedId);
        out.append(opens ? opened(hit, true) : hit);
        // Down through every descendant, once each.
        if (!hasChildren(hit.id))
            continue;
        QList<qint64> pending{hit.id};
        QSet<qint64> seen{hit.id};
        while (!pending.isEmpty()) {
            const qint64 id = pending.takeLast();
            const auto below = children.constFind(id);
            if (below == children.cend())
                continue;
            // Pushed in reverse so that takeLast() visits the first child first. This must run
            // before the loop below marks the children as seen, or nothing would be pushed and the
            // walk would end one level down. For 1 with children 2 and 3, and 4 below 2, `found`
            // receives 2, 3, 4.
            for (auto it = below->crbegin(); it != below->crend(); ++it) {
                if (!seen.contains(list[*it].id))
                    pending.append(list[*it].id);
            }
            for (int child : *below) {
                const qint64 childId = list[child].id;
                if (seen.contains(childId))
                    continue;
                seen.insert(childId);
                // Hits are left out here as well, but were marked seen and pushed, so what lies
                // below them is still reached.
                if (!hitIds.contains(childId))
                    insert(child, hasChildren(childId));
            }
        }
    }
    out.reserve(out.size() + found.size());
    for (const auto &[index, expanded] : found)
        out.append(opened(list[index], expanded));
    return out;
}

// The path from the topmost known ancestor down to the equipment, both included; an unknown id
// gives an empty list. A missing parent or a parent already visited ends the climb. With duplicate
// ids the start is the first in the list, the parents are the last.
QList<Equipment> getTree(const QList<Equipment> &list, qint64 id)
{
    const auto first = std::find_if(list.cbegin(), list.cend(),
                                    [id](const Equipment &e) { return e.id == id; });
    if (first == list.cend())
        return {};
    const QHash<qint64, Equipment> byId = groupData(list);
    QList<Equipment> path{*first};
    QSet<qint64> visited{first->id};
    std::optional<qint64> parentId = first->parentId;
    while (parentId && !visited.contains(*parentId)) {
        const auto parent = byId.constFind(*parentId);
        if (parent == byId.cend())
            break;
        visited.insert(parent->id);
        path.prepend(*parent);
        parentId = parent->parentId;
    }
    return path;
}

QString getTreePath(const QList<Equipment> &list, std::optional<qint64> id, const Value &from,
                    const QString &separate, const Value &to)
{
    if (!id)
        return QString();
    QStringList names;
    for (const Equipment &e : getTree(list, *id))
        names.append(e.name);
    // `separate` counts only when neither bound is given; with either one, getEquipmentName joins
    // the names with '/'.
    if (from.isNull() && to.isNull())
        return names.join(separate);
    return getEquipmentName(names, from, to);
}

// `from` drops that many names at the start, then `to` keeps that many at the end of what is left.
// For A, B, C, D with from 1 and to 2, B, C, D remain and the result is "C/D". A `from` of 4 or
// more leaves the last name, D.
QString getEquipmentName(const QStringList &names, const Value &from, const Value &to)
{
    if (names.isEmpty())
        return QString();
    QStringList left = names;
    if (const auto n = integerOf(from); n && *n > 0) {
        if (left.size() > *n)
            left = left.mid(*n);
        else
            left = QStringList{left.last()};
    }
    const bool all = to.isText() && to.toText() == u"Tout";
    // A `to` of 0 gives an empty text. "Tout", a negative number, or one not below the count of
    // names left keeps them all.
    if (const auto n = integerOf(to); !all && n && *n >= 0 && *n < left.size())
        left = left.mid(left.size() - *n);
    return left.join(u'/');
}

// A missing list equals an empty one. Otherwise equipment is compared by value at the same
// position, so a mere change of order counts as a change.
bool isEquipmentListChanged(const std::optional<QList<Equipment>> &a,
                            const std::optional<QList<Equipment>> &b)
{
    const QList<Equipment> left = a.value_or(QList<Equipment>());
    const QList<Equipment> right = b.value_or(QList<Equipment>());
    if (left.size() != right.size())
        return true;
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (!(left[i] == right[i]))
            return true;
    }
    return false;
}

EquipmentTreeFilter::EquipmentTreeFilter(QString search, RecordGetterPtr recordGetter, bool useNfc,
                                         int limit)
    : EquipmentTreeFilter(
            std::move(search),
            [getter = std::move(recordGetter)](const Equipment &e) {
                // Without a getter the record text is empty, so only a search made of empty terms
                // matches it.
                return getter ? getter->getStringOf(e) : QString();
            },
            useNfc, limit)
{ }

// m_terms is made from m_search, since the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so m_search must stay declared before m_terms.
EquipmentTreeFilter::EquipmentTreeFilter(QString search, EquipmentRecordText recordText,
                                         bool useNfc, int limit)
    : m_search(std::move(search)), m_terms(removeAccents(m_search).split(u' ', Qt::KeepEmptyParts)),
      m_recordText(std::move(recordText)), m_useNfc(useNfc), m_limit(limit)
{ }

std::optional<EquipmentNode> EquipmentTreeFilter::filter(const EquipmentNode &node, int level)
{
    return filterNode(
            node, [](const EquipmentNode &n) { return n.item; }, level);
}

// With m_useNfc, finding the whole search text in the RFID code is enough, ignoring case but not
// accents. If it is not found there, the record text decides as usual and must contain every term.
bool EquipmentTreeFilter::matchRecord(const Equipment *equipment) const
{
    if (!equipment)
        return false;
    const Equipment &e = *equipment;
    if (m_useNfc) {
        const QString code = e.general ? e.general->codeRfid.value_or(QString()) : QString();
        if (code.toLower().contains(m_search.toLower()))
            return true;
    }
    const QString text = m_recordText ? m_recordText(e) : QString();
    const QString folded = removeAccents(text);
    return std::all_of(m_terms.cbegin(), m_terms.cend(),
                       [&folded](const QString &term) { return folded.contains(term); });
}

} // namespace tarvik
