#include "components/tree/tree_building.h"

#include "components/core/tarvik_icons.h"
#include "core/utils/utilities.h"
#include "theme/theme.h"

#include <QHash>
#include <QSet>

#include <algorithm>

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

bool equipmentOrder(const Equipment *a, const Equipment *b)
{
    const qint64 ia = a->idx.value_or(0);
    const qint64 ib = b->idx.value_or(0);
    if (ia != ib)
        return ia < ib;
    return a->name.toLower() < b->name.toLower();
}

struct EquipmentIndex
{
    QList<const Equipment *> roots;
    QHash<qint64, QList<const Equipment *>> children;
    QHash<qint64, const Equipment *> byId;

    explicit EquipmentIndex(const QList<Equipment> &items)
    {
        for (const Equipment &e : items) {
            byId.insert(e.id, &e);
            if (e.parentId)
                children[*e.parentId].append(&e);
            else
                roots.append(&e);
        }
        std::stable_sort(roots.begin(), roots.end(), equipmentOrder);
        for (auto &group : children)
            std::stable_sort(group.begin(), group.end(), equipmentOrder);
    }

    // `path` holds the ids above, so that a record listed as its own ancestor ends the branch.
    Node build(const Equipment &e, qint64 level, const ThemeData &theme, QSet<qint64> &path) const
    {
        const QList<const Equipment *> below = children.value(e.id);
        Node node = equipment::genNode(e, !below.isEmpty(), level, theme);
        path.insert(e.id);
        for (const Equipment *child : below) {
            if (!path.contains(child->id))
                node.children.append(build(*child, level + 1, theme, path));
        }
        path.remove(e.id);
        return node;
    }
};

QSet<qint64> idSet(const Value &list)
{
    QSet<qint64> out;
    for (const Value &v : list.toList()) {
        if (const auto id = toTreeId(v))
            out.insert(*id);
    }
    return out;
}

// The names from the root down to `id`; a parent seen twice ends the walk.
template<class T, class NameOf>
QStringList namesUpTo(const QList<T> &items, qint64 id, NameOf nameOf)
{
    QHash<qint64, const T *> byId;
    for (const T &item : items)
        byId.insert(item.id, &item);
    QStringList names;
    QSet<qint64> seen;
    const T *current = byId.value(id);
    while (current && !seen.contains(current->id)) {
        seen.insert(current->id);
        names.prepend(nameOf(*current));
        current = current->parentId ? byId.value(*current->parentId) : nullptr;
    }
    return names;
}

} // namespace

std::optional<qint64> toTreeId(const Value &value)
{
    if (value.isInt())
        return value.toInt();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d == double(qint64(d)))
            return qint64(d);
        return std::nullopt;
    }
    if (value.isText()) {
        bool ok = false;
        const qint64 id = value.toText().toLongLong(&ok);
        if (ok)
            return id;
    }
    return std::nullopt;
}

QList<qint64> toTreeIds(const ValueList &values)
{
    QList<qint64> out;
    for (const Value &v : values) {
        if (const auto id = toTreeId(v))
            out.append(*id);
    }
    return out;
}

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
    const EquipmentIndex index(items);
    QSet<qint64> path;
    QList<Node> out;
    if (!filter) {
        for (const Equipment *root : index.roots)
            out.append(index.build(*root, 0, theme, path));
        return out;
    }
    const QSet<qint64> filterIds = idSet(filter->value(QStringLiteral("filterIds")));
    const QSet<qint64> valueIds = idSet(filter->value(QStringLiteral("valueIds")));
    QList<const Equipment *> chosen;
    for (const Equipment &e : items) {
        if (filterIds.contains(e.id))
            chosen.append(&e);
    }
    std::stable_sort(chosen.begin(), chosen.end(), equipmentOrder);
    for (const Equipment *root : chosen) {
        const QList<const Equipment *> below = index.children.value(root->id);
        if (!below.isEmpty() && !valueIds.contains(root->id)) {
            path.insert(root->id);
            for (const Equipment *child : below)
                out.append(index.build(*child, 0, theme, path));
            path.remove(root->id);
        } else {
            out.append(index.build(*root, 0, theme, path));
        }
    }
    return out;
}

QString getTreePath(const QList<Equipment> &items, std::optional<qint64> id, const Value &from,
                    const Value &to, const QString &separate)
{
    if (!id)
        return QString();
    QStringList names = namesUpTo(items, *id, [](const Equipment &e) { return e.name; });
    if (names.isEmpty())
        return QString();
    if (from.isNull() && to.isNull())
        return names.join(separate);
    if (from.isNumber() && from.toDouble() > 0) {
        const qsizetype drop = qsizetype(from.toDouble());
        names = drop >= names.size() ? QStringList{names.last()} : names.mid(drop);
    }
    if (to.isNumber() && to.toDouble() < names.size()) {
        const qsizetype keep = std::max<qsizetype>(0, qsizetype(to.toDouble()));
        names = names.mid(names.size() - keep);
    }
    return names.join(u'/');
}

} // namespace equipment

EquipmentTreeFilter::EquipmentTreeFilter(QString search, EquipmentRecordText recordText,
                                         bool useNfc, int limit)
    : m_search(std::move(search)), m_recordText(std::move(recordText)), m_useNfc(useNfc),
      m_budget(limit)
{ }

std::optional<Node> EquipmentTreeFilter::filter(const Node &node, int level)
{
    const bool open = m_budget > 0;
    --m_budget;
    QList<Node> kept;
    for (const Node &child : node.children) {
        if (auto c = filter(child, level + 1))
            kept.append(std::move(*c));
    }
    if (!m_search.isEmpty() && !matches(node) && kept.isEmpty()) {
        ++m_budget;
        return std::nullopt;
    }
    return node.copyWith({.children = std::move(kept), .expanded = open});
}

bool EquipmentTreeFilter::matches(const Node &node) const
{
    const Equipment *record = node.data ? node.data->record.record<Equipment>() : nullptr;
    const QString text = record && m_recordText ? m_recordText(*record) : QString();
    if (searchWithoutAccents(text, m_search))
        return true;
    if (m_useNfc && record && record->general && record->general->codeRfid)
        return record->general->codeRfid->toLower().contains(m_search.toLower());
    return false;
}

namespace article_family {

namespace {

Node familyNode(const ArticleFamily &f, qint64 level,
                const QHash<qint64, QList<const ArticleFamily *>> &children, const ThemeData &theme,
                QSet<qint64> &path)
{
    Node node;
    node.key = QString::number(f.id);
    node.label = f.name.value_or(QString());
    node.expanded = f.expanded;
    node.suffixIconColor = theme.treeCompletedMark;
    node.data = NodeData::of(f.copyWith(std::nullopt, level));
    path.insert(f.id);
    for (const ArticleFamily *child : children.value(f.id)) {
        if (!path.contains(child->id))
            node.children.append(familyNode(*child, level + 1, children, theme, path));
    }
    path.remove(f.id);
    if (!node.children.isEmpty()) {
        node.parent = true;
        node.icon = folderGlyph();
    }
    return node;
}

} // namespace

QList<Node> buildTree(const QList<ArticleFamily> &items, const ThemeData &theme)
{
    QHash<qint64, QList<const ArticleFamily *>> children;
    for (const ArticleFamily &f : items) {
        if (f.parentId)
            children[*f.parentId].append(&f);
    }
    QSet<qint64> path;
    QList<Node> out;
    for (const ArticleFamily &f : items) {
        if (!f.parentId)
            out.append(familyNode(f, 0, children, theme, path));
    }
    return out;
}

QString getTreePath(const QList<ArticleFamily> &items, std::optional<qint64> id)
{
    if (!id)
        return QString();
    return namesUpTo(items, *id, [](const ArticleFamily &f) { return f.name.value_or(QString()); })
            .join(u'/');
}

} // namespace article_family

} // namespace tarvik
