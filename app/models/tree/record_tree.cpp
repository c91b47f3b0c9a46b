#include "models/tree/record_tree.h"

#include "core/value_ids.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace tarvik {

namespace {

struct EquipmentIndex
{
    const QList<Equipment> &items;
    QList<qsizetype> roots;
    QHash<qint64, QList<qsizetype>> children;

    explicit EquipmentIndex(const QList<Equipment> &list) : items(list)
    {
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Equipment &e = items.at(i);
            if (e.parentId)
                children[*e.parentId].append(i);
            else
                roots.append(i);
        }
        sort(roots);
        for (auto &group : children)
            sort(group);
    }

    void sort(QList<qsizetype> &group) const
    {
        std::stable_sort(group.begin(), group.end(), [this](qsizetype a, qsizetype b) {
            return less(items.at(a), items.at(b));
        });
    }

    static bool less(const Equipment &a, const Equipment &b)
    {
        const qint64 ia = a.idx.value_or(0);
        const qint64 ib = b.idx.value_or(0);
        if (ia != ib)
            return ia < ib;
        return a.name.toLower() < b.name.toLower();
    }

    // `path` holds the ids above, so that a record listed as its own ancestor ends the branch.
    TreeBranch build(qsizetype i, qint64 level, QSet<qint64> &path) const
    {
        const Equipment &e = items.at(i);
        const QList<qsizetype> below = children.value(e.id);
        TreeBranch branch{i, level, !below.isEmpty(), {}};
        path.insert(e.id);
        for (qsizetype child : below) {
            if (!path.contains(items.at(child).id))
                branch.children.append(build(child, level + 1, path));
        }
        path.remove(e.id);
        return branch;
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

TreeBranch familyBranch(const QList<ArticleFamily> &items, qsizetype i, qint64 level,
                        const QHash<qint64, QList<qsizetype>> &children, QSet<qint64> &path)
{
    const ArticleFamily &f = items.at(i);
    const QList<qsizetype> below = children.value(f.id);
    TreeBranch branch{i, level, !below.isEmpty(), {}};
    path.insert(f.id);
    for (qsizetype child : below) {
        if (!path.contains(items.at(child).id))
            branch.children.append(familyBranch(items, child, level + 1, children, path));
    }
    path.remove(f.id);
    return branch;
}

} // namespace

std::optional<qint64> toTreeId(const Value &value)
{
    return idFromValue(value, IdForm::Int | IdForm::WholeDouble | IdForm::Text);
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

QList<TreeBranch> treeBranches(const QList<Equipment> &items, const ValueMap *filter)
{
    const EquipmentIndex index(items);
    QSet<qint64> path;
    QList<TreeBranch> out;
    if (!filter) {
        for (qsizetype root : index.roots)
            out.append(index.build(root, 0, path));
        return out;
    }
    const QSet<qint64> filterIds = idSet(filter->value(QStringLiteral("filterIds")));
    const QSet<qint64> valueIds = idSet(filter->value(QStringLiteral("valueIds")));
    QList<qsizetype> chosen;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (filterIds.contains(items.at(i).id))
            chosen.append(i);
    }
    index.sort(chosen);
    for (qsizetype root : chosen) {
        const qint64 id = items.at(root).id;
        const QList<qsizetype> below = index.children.value(id);
        if (!below.isEmpty() && !valueIds.contains(id)) {
            path.insert(id);
            for (qsizetype child : below)
                out.append(index.build(child, 0, path));
            path.remove(id);
        } else {
            out.append(index.build(root, 0, path));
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

namespace article_family {

QList<TreeBranch> treeBranches(const QList<ArticleFamily> &items)
{
    QHash<qint64, QList<qsizetype>> children;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).parentId)
            children[*items.at(i).parentId].append(i);
    }
    QSet<qint64> path;
    QList<TreeBranch> out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).parentId)
            out.append(familyBranch(items, i, 0, children, path));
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
