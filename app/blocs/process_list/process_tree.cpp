#include "blocs/process_list/process_tree.h"

#include "core/log.h"
#include "core/utils/date_utils.h"
#include "storages/process_boxes.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tarvik {

namespace {

QString idText(qint64 id)
{
    return QString::number(id);
}

// One expanded copy and the id text of its parent (empty for a root).
struct Expanded
{
    Process process;
    QString parent;
};

// An ordered set of path texts.
struct PathSet
{
    QStringList order;
    QSet<QString> seen;

    void add(const QString &path)
    {
        if (!seen.contains(path)) {
            seen.insert(path);
            order.append(path);
        }
    }
};

class PathPropagation
{
public:
    PathPropagation(const QList<Expanded> &expanded)
    {
        for (qsizetype i = 0; i < expanded.size(); ++i)
            if (!expanded[i].parent.isEmpty())
                m_children[expanded[i].parent].append(i);
        m_expanded = &expanded;
    }

    void run(const QString &id, const QString &prefix)
    {
        // A root that reaches a cycle of parent links would otherwise walk it for ever.
        if (m_onPath.contains(id)) {
            qCWarning(lcData).noquote() << "Process" << id
                                        << "is its own ancestor: the cycle is cut at" << prefix;
            return;
        }
        const auto it = m_children.constFind(id);
        if (it == m_children.constEnd())
            return;
        m_onPath.insert(id);
        const QList<qsizetype> children = it.value();
        for (qsizetype index : children) {
            const QString path = prefix.isEmpty() ? id : prefix + QLatin1Char('-') + id;
            m_paths[id].add(path);
            run(idText((*m_expanded)[index].process.id), path);
        }
        m_onPath.remove(id);
    }

    const QHash<QString, PathSet> &paths() const { return m_paths; }

private:
    const QList<Expanded> *m_expanded = nullptr;
    QHash<QString, QList<qsizetype>> m_children;
    QHash<QString, PathSet> m_paths;
    QSet<QString> m_onPath;
};

QList<Expanded> expand(const QList<Process> &processes)
{
    QSet<QString> indexed;
    for (const Process &p : processes)
        indexed.insert(idText(p.id));
    QList<Expanded> out;
    out.reserve(processes.size());
    auto emitCopy = [&](const Process &p, const QString &parent) {
        // A root copy keeps its parent id, so that a later merge with the parent's page still
        // places it under the parent.
        Expanded e{p, indexed.contains(parent) ? parent : QString()};
        if (!e.parent.isEmpty())
            e.process.parentId = e.parent.toLongLong();
        e.process.totalPage = 0;
        out.append(std::move(e));
    };
    for (const Process &p : processes) {
        if (!p.parentIds || p.parentIds->isEmpty()) {
            emitCopy(p, p.parentId ? idText(*p.parentId) : QString());
            continue;
        }
        for (const Value &parent : *p.parentIds)
            emitCopy(p, parent.isNull() ? QString() : parent.textForm());
    }
    return out;
}

void sortByIdx(QList<const Process *> &group)
{
    std::stable_sort(group.begin(), group.end(), [](const Process *a, const Process *b) {
        return a->idx.value_or(0) < b->idx.value_or(0);
    });
}

void appendChildren(QList<Process> &out, const QHash<QString, QList<const Process *>> &groups,
                    QList<const Process *> children, qint64 depth)
{
    sortByIdx(children);
    for (const Process *child : children) {
        Process copy = *child;
        copy.level = depth;
        copy.totalPage = 0;
        out.append(copy);
        const auto it = groups.constFind(child->key.value_or(QString()));
        if (it != groups.constEnd() && !it->isEmpty())
            appendChildren(out, groups, *it, depth + 1);
    }
}

} // namespace

std::optional<TableauOrderConfig> getOrderBy(qint64 pageId)
{
    const std::optional<Page> page = PageBox().get(MapKey(pageId));
    if (!page || !page->config)
        return std::nullopt;
    return page->config->order;
}

QList<Process> orderProcesses(QList<Process> &processes, std::optional<qint64> pageId)
{
    if (processes.isEmpty())
        return {};
    const std::optional<TableauOrderConfig> order
            = pageId ? getOrderBy(*pageId) : std::optional<TableauOrderConfig>();
    if (order && order->id != QLatin1String("lastModifyAt"))
        return processes;
    // Parsed once: a sort compares each time stamp many times.
    QHash<qint64, std::optional<QDateTime>> times;
    for (const Process &p : processes)
        if (!times.contains(p.id))
            times.insert(p.id, parseDate(p.updatedAt));
    std::stable_sort(processes.begin(), processes.end(),
                     [&times](const Process &a, const Process &b) {
                         const std::optional<QDateTime> &ta = times[a.id];
                         const std::optional<QDateTime> &tb = times[b.id];
                         if (!ta || !tb)
                             return false;
                         return *ta > *tb;
                     });
    return processes;
}

namespace {

struct Arranged
{
    Process process;
    bool root = false;
};

QList<Arranged> arrange(const QList<Process> &processes)
{
    const QList<Expanded> expanded = expand(processes);
    PathPropagation propagation(expanded);
    for (const Expanded &e : expanded)
        if (e.parent.isEmpty())
            propagation.run(idText(e.process.id), QString());

    QList<Arranged> out;
    out.reserve(expanded.size());
    QSet<QString> usedChildKeys;
    for (const Expanded &e : expanded) {
        const QString id = idText(e.process.id);
        if (e.parent.isEmpty()) {
            Process copy = e.process;
            copy.key = id;
            out.append({std::move(copy), true});
            continue;
        }
        const auto it = propagation.paths().constFind(e.parent);
        if (it == propagation.paths().constEnd())
            continue;
        for (const QString &path : it->order) {
            const QString key = path + QLatin1Char('-') + id;
            // A cut cycle: the process is already on the path.
            if (usedChildKeys.contains(key) || path.split(QLatin1Char('-')).contains(id))
                continue;
            usedChildKeys.insert(key);
            Process copy = e.process;
            copy.key = key;
            copy.parentKey = path;
            out.append({std::move(copy), false});
        }
    }
    return out;
}

} // namespace

QList<Process> arrangeProcesses(const QList<Process> &processes)
{
    QList<Process> out;
    for (Arranged &a : arrange(processes))
        out.append(std::move(a.process));
    return out;
}

QList<Process> buildProcessTree(const QList<Process> &processes)
{
    const QList<Arranged> arranged = arrange(processes);
    // Roots are not grouped: a root copy may still carry the parent key of an earlier tree.
    QHash<QString, QList<const Process *>> groups;
    for (const Arranged &a : arranged)
        if (!a.root)
            groups[a.process.parentKey.value_or(QString())].append(&a.process);
    QList<Process> out;
    out.reserve(arranged.size());
    for (const Arranged &a : arranged) {
        if (!a.root)
            continue;
        const Process &p = a.process;
        Process root = p;
        root.level = 0;
        out.append(root);
        const auto it = groups.constFind(idText(p.id));
        if (it != groups.constEnd() && !it->isEmpty())
            appendChildren(out, groups, *it, 1);
    }
    return out;
}

QList<Process> mergeProcesses(const QList<Process> &current, const QList<Process> &incoming,
                              std::optional<qint64> pageId)
{
    if (current.isEmpty())
        return incoming;
    QList<Process> merged;
    QHash<qint64, qsizetype> position;
    for (const QList<Process> *list : {&current, &incoming}) {
        for (const Process &p : *list) {
            const auto it = position.constFind(p.id);
            if (it == position.constEnd()) {
                position.insert(p.id, merged.size());
                merged.append(p);
            } else {
                merged[*it] = p;
            }
        }
    }
    orderProcesses(merged, pageId);
    return buildProcessTree(merged);
}

qint64 countRoots(const QList<Process> &tree)
{
    return std::count_if(tree.begin(), tree.end(),
                         [](const Process &p) { return p.level == 0; });
}

} // namespace tarvik
