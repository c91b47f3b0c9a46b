#include "blocs/equipment/equipment_tree.h"

#include "core/utils/utilities.h"
#include "core/value_ids.h"

#include <algorithm>

namespace tarvik {

namespace {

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

QList<Equipment> sortedSiblings(QList<Equipment> list)
{
    std::stable_sort(list.begin(), list.end(), equipmentSiblingLess);
    return list;
}

// `onPath` holds the ids from the root down to here: an equipment met again below itself
// (duplicate ids that cycle) is not expanded a second time.
void buildChildren(EquipmentNode &node, const QList<Equipment> &children,
                   const QHash<qint64, QList<Equipment>> &groups, qint64 depth,
                   QSet<qint64> &onPath)
{
    node.children.reserve(children.size());
    for (const Equipment &child : children) {
        const auto group = groups.constFind(child.id);
        const bool hasChildren = group != groups.cend() && !group->isEmpty();
        EquipmentNode childNode = genNode(child, hasChildren, depth + 1);
        if (hasChildren && !onPath.contains(child.id)) {
            onPath.insert(child.id);
            buildChildren(childNode, sortedSiblings(*group), groups, depth + 1, onPath);
            onPath.remove(child.id);
        }
        node.children.append(std::move(childNode));
    }
}

EquipmentNode withLevel(const EquipmentNode &node, qint64 level)
{
    EquipmentNode copy = node;
    copy.data.level = level;
    return copy;
}

void collectFiltered(const QList<EquipmentNode> &nodes, const QSet<qint64> &filterIds,
                     QList<EquipmentNode> &kept)
{
    for (const EquipmentNode &node : nodes) {
        if (filterIds.contains(node.data.id)) {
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

std::optional<qint64> integerOf(const Value &v)
{
    return idFromValue(v, IdForm::Int | IdForm::TrimmedText);
}

} // namespace

AccentFreeQuery::AccentFreeQuery(const QString &query)
    : m_terms(removeAccents(query).split(u' ', Qt::KeepEmptyParts))
{ }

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

QHash<qint64, QList<Equipment>> groupChildren(const QList<Equipment> &list)
{
    QHash<qint64, QList<Equipment>> groups;
    groups.reserve(list.size());
    for (const Equipment &e : list)
        groups[e.parentId.value_or(-1)].append(e);
    return groups;
}

QHash<qint64, Equipment> groupData(const QList<Equipment> &list)
{
    QHash<qint64, Equipment> byId;
    byId.reserve(list.size());
    for (const Equipment &e : list)
        byId.insert(e.id, e);
    return byId;
}

EquipmentNode genNode(const Equipment &equipment, bool hasChildren, qint64 level)
{
    EquipmentNode node;
    node.data = equipment;
    node.data.level = level;
    node.parent = hasChildren;
    node.expanded = equipment.expanded.value_or(false);
    return node;
}

QList<EquipmentNode> buildTree(const QList<Equipment> &list, const std::optional<ValueMap> &filter)
{
    QList<Equipment> roots;
    for (const Equipment &e : list) {
        if (!e.parentId)
            roots.append(e);
    }
    roots = sortedSiblings(std::move(roots));
    const QHash<qint64, QList<Equipment>> groups = groupChildren(list);
    QList<EquipmentNode> nodes;
    nodes.reserve(roots.size());
    QSet<qint64> onPath;
    for (const Equipment &root : roots) {
        const auto group = groups.constFind(root.id);
        const bool hasChildren = group != groups.cend() && !group->isEmpty();
        EquipmentNode node = genNode(root, hasChildren, 0);
        if (hasChildren) {
            onPath.insert(root.id);
            buildChildren(node, sortedSiblings(*group), groups, 0, onPath);
            onPath.remove(root.id);
        }
        nodes.append(std::move(node));
    }
    if (!filter)
        return nodes;
    return filterNodes(nodes, *filter);
}

QList<EquipmentNode> filterNodes(const QList<EquipmentNode> &nodes, const ValueMap &filter)
{
    const QSet<qint64> filterIds = idSet(filter, "filterIds");
    const QSet<qint64> valueIds = idSet(filter, "valueIds");
    QList<EquipmentNode> kept;
    collectFiltered(nodes, filterIds, kept);
    QList<EquipmentNode> out;
    for (const EquipmentNode &node : kept) {
        if (!valueIds.contains(node.data.id) && !node.children.isEmpty())
            out.append(updateChildrenLevel(node.children, 0));
        else
            out.append(node);
    }
    return out;
}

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
        bool match = selectedId && e.id == *selectedId;
        if (!match && rfid) {
            const QString code = e.general ? e.general->codeRfid.value_or(QString()) : QString();
            match = code.toLower().contains(lowerQuery);
        } else if (!match) {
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
        const auto range = foundById.equal_range(e.id);
        for (auto it = range.first; it != range.second; ++it) {
            const int other = found[*it].first;
            if (other == index || list[other] == e)
                return;
        }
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
            if (!hitIds.contains(p.id))
                insert(*parent, true);
            parentId = p.parentId;
        }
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
            for (auto it = below->crbegin(); it != below->crend(); ++it) {
                if (!seen.contains(list[*it].id))
                    pending.append(list[*it].id);
            }
            for (int child : *below) {
                const qint64 childId = list[child].id;
                if (seen.contains(childId))
                    continue;
                seen.insert(childId);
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
    if (from.isNull() && to.isNull())
        return names.join(separate);
    return getEquipmentName(names, from, to);
}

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
    if (const auto n = integerOf(to); !all && n && *n >= 0 && *n < left.size())
        left = left.mid(left.size() - *n);
    return left.join(u'/');
}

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
                return getter ? getter->getStringOf(e) : QString();
            },
            useNfc, limit)
{ }

EquipmentTreeFilter::EquipmentTreeFilter(QString search, EquipmentRecordText recordText,
                                         bool useNfc, int limit)
    : m_search(std::move(search)), m_terms(removeAccents(m_search).split(u' ', Qt::KeepEmptyParts)),
      m_recordText(std::move(recordText)), m_useNfc(useNfc), m_limit(limit)
{ }

std::optional<EquipmentNode> EquipmentTreeFilter::filter(const EquipmentNode &node, int level)
{
    return filterNode(
            node, [](const EquipmentNode &n) { return &n.data; }, level);
}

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
