#include "blocs/process_list/process_tree.h"

#include "core/log.h"
#include "core/utils/date_utils.h"
#include "core/value_ids.h"
#include "storages/process_boxes.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace tarvik {

namespace {

// One expanded copy: the process it copies (by index) and its parent's id, none for a root.
// Processes are copied once, into the output: they are large. Ids are compared as numbers: a
// parent entry names a listed process only when its text is that process's id.
struct Expanded
{
    qsizetype source = 0;
    qint64 id = 0;
    std::optional<qint64> parent;
};

// An ordered set of path texts. Most processes have one path: a hash of them is made only
// for a process reached by many.
struct PathSet
{
    QStringList order;
    QSet<QString> seen;

    void add(const QString &path)
    {
        constexpr qsizetype kHashedFrom = 16;
        if (order.size() < kHashedFrom) {
            if (!order.contains(path))
                order.append(path);
            return;
        }
        if (seen.isEmpty())
            seen = QSet<QString>(order.cbegin(), order.cend());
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
            if (expanded[i].parent)
                m_children[*expanded[i].parent].append(i);
        m_expanded = &expanded;
    }

    void run(qint64 id, const QString &prefix)
    {
        const auto it = m_children.constFind(id);
        if (it == m_children.constEnd())
            return;
        const QString idText = QString::number(id);
        // A root that reaches a cycle of parent links would otherwise walk it for ever.
        if (m_onPath.contains(id)) {
            qCWarning(lcData).noquote()
                    << "Process" << idText << "is its own ancestor: the cycle is cut at" << prefix;
            return;
        }
        m_onPath.insert(id);
        const QString path = prefix.isEmpty() ? idText : prefix + QLatin1Char('-') + idText;
        m_paths[id].add(path);
        const QList<qsizetype> children = it.value();
        for (qsizetype index : children)
            run((*m_expanded)[index].id, path);
        m_onPath.remove(id);
    }

    const QHash<qint64, PathSet> &paths() const { return m_paths; }

private:
    const QList<Expanded> *m_expanded = nullptr;
    QHash<qint64, QList<qsizetype>> m_children;
    QHash<qint64, PathSet> m_paths;
    QSet<qint64> m_onPath;
};

// The id a parent entry names: its text form read as a number, when that is exactly the text
// of the number (an id's own text).
std::optional<qint64> entryId(const Value &entry)
{
    return idFromValue(entry, IdForm::Int | IdForm::CanonicalText);
}

QList<Expanded> expand(const QList<Process> &processes)
{
    QSet<qint64> indexed;
    indexed.reserve(processes.size());
    for (const Process &p : processes)
        indexed.insert(p.id);
    QList<Expanded> out;
    out.reserve(processes.size());
    for (qsizetype i = 0; i < processes.size(); ++i) {
        const Process &p = processes[i];
        auto emitCopy = [&](std::optional<qint64> parent) {
            out.append({i, p.id, parent && indexed.contains(*parent) ? parent : std::nullopt});
        };
        if (!p.parentIds || p.parentIds->isEmpty()) {
            emitCopy(p.parentId);
            continue;
        }
        for (const Value &parent : *p.parentIds)
            emitCopy(entryId(parent));
    }
    return out;
}

} // namespace

std::optional<TableauOrderConfig> getOrderBy(const PageBox &pages, qint64 pageId)
{
    const std::optional<Page> page = pages.get(MapKey(pageId));
    if (!page || !page->config)
        return std::nullopt;
    return page->config->order;
}

QList<Process> orderProcesses(const PageBox &pages, QList<Process> &processes,
                              std::optional<qint64> pageId)
{
    if (processes.isEmpty())
        return {};
    const std::optional<TableauOrderConfig> order
            = pageId ? getOrderBy(pages, *pageId) : std::optional<TableauOrderConfig>();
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

// One keyed copy, still by index: a root, or a child under one path of its parent.
struct Arranged
{
    qsizetype source = 0;
    qint64 parent = 0; // the parent id of a child
    QString key;
    std::optional<QString> parentKey; // a root's stays as it came
    bool root = false;
    bool leads = false; // whether its process has children: only then may entries hang under it
};

// Whether the ids of `path` ("1-2-3") hold `id`.
bool pathHolds(QStringView path, QStringView id)
{
    for (const QStringView part : path.tokenize(QLatin1Char('-')))
        if (part == id)
            return true;
    return false;
}

QList<Arranged> arrange(const QList<Process> &processes)
{
    const QList<Expanded> expanded = expand(processes);
    PathPropagation propagation(expanded);
    for (const Expanded &e : expanded)
        if (!e.parent)
            propagation.run(e.id, QString());

    QList<Arranged> out;
    out.reserve(expanded.size());
    QSet<QString> usedChildKeys;
    usedChildKeys.reserve(std::count_if(expanded.cbegin(), expanded.cend(),
                                        [](const Expanded &e) { return e.parent.has_value(); }));
    for (const Expanded &e : expanded) {
        if (!e.parent) {
            out.append({e.source, 0, QString::number(e.id), processes[e.source].parentKey, true,
                        propagation.paths().contains(e.id)});
            continue;
        }
        const auto it = propagation.paths().constFind(*e.parent);
        if (it == propagation.paths().constEnd())
            continue;
        const QString id = QString::number(e.id);
        const bool leads = propagation.paths().contains(e.id);
        for (const QString &path : it->order) {
            const QString key = path + QLatin1Char('-') + id;
            // A cut cycle: the process is already on the path.
            if (usedChildKeys.contains(key) || pathHolds(path, id))
                continue;
            usedChildKeys.insert(key);
            out.append({e.source, *e.parent, key, path, false, leads});
        }
    }
    return out;
}

// The output copy of an arranged entry, at its tree depth (none: as it came).
struct Placed
{
    const Arranged *entry = nullptr;
    std::optional<qint64> level;
};

void sortByIdx(const QList<Process> &processes, QList<const Arranged *> &group)
{
    std::stable_sort(group.begin(), group.end(), [&](const Arranged *a, const Arranged *b) {
        return processes[a->source].idx.value_or(0) < processes[b->source].idx.value_or(0);
    });
}

void placeChildren(QList<Placed> &out, const QList<Process> &processes,
                   const QHash<QString, QList<const Arranged *>> &groups,
                   QList<const Arranged *> children, qint64 depth)
{
    sortByIdx(processes, children);
    for (const Arranged *child : children) {
        out.append({child, depth});
        if (!child->leads)
            continue;
        const auto it = groups.constFind(child->key);
        if (it != groups.constEnd() && !it->isEmpty())
            placeChildren(out, processes, groups, *it, depth + 1);
    }
}

// Pre-order: each root, then its children.
QList<Placed> placeTree(const QList<Process> &processes, const QList<Arranged> &arranged)
{
    // Roots are not grouped: a root copy may still carry the parent key of an earlier tree.
    QHash<QString, QList<const Arranged *>> groups;
    groups.reserve(std::count_if(arranged.cbegin(), arranged.cend(),
                                 [](const Arranged &a) { return !a.root; }));
    for (const Arranged &a : arranged)
        if (!a.root)
            groups[a.parentKey.value_or(QString())].append(&a);
    QList<Placed> out;
    out.reserve(arranged.size());
    for (const Arranged &a : arranged) {
        if (!a.root)
            continue;
        out.append({&a, 0});
        if (!a.leads)
            continue;
        const auto it = groups.constFind(a.key);
        if (it != groups.constEnd() && !it->isEmpty())
            placeChildren(out, processes, groups, *it, 1);
    }
    return out;
}

QList<Placed> placeAsArranged(const QList<Arranged> &arranged)
{
    QList<Placed> out;
    out.reserve(arranged.size());
    for (const Arranged &a : arranged)
        out.append({&a, std::nullopt});
    return out;
}

void keyCopy(Process &p, const Placed &placed)
{
    const Arranged &a = *placed.entry;
    // A root copy keeps its parent id, so that a later merge with the parent's page still places
    // it under the parent.
    if (!a.root)
        p.parentId = a.parent;
    p.key = a.key;
    p.parentKey = a.parentKey;
    if (placed.level)
        p.level = *placed.level;
    p.totalPage = 0;
}

// The keyed copies, built in place: a process is large, and a further move of each one into
// the list costs as much as the copy.
QList<Process> copyPlaced(const QList<Process> &processes, const QList<Placed> &placed)
{
    QList<Process> out;
    out.reserve(placed.size());
    for (const Placed &at : placed)
        keyCopy(out.emplaceBack(processes[at.entry->source]), at);
    return out;
}

// The same from a list of our own: a process's last copy takes it instead of copying it.
QList<Process> movePlaced(QList<Process> &processes, const QList<Placed> &placed)
{
    QList<qsizetype> uses(processes.size(), 0);
    for (const Placed &at : placed)
        ++uses[at.entry->source];
    QList<Process> out;
    out.reserve(placed.size());
    for (const Placed &at : placed) {
        const qsizetype source = at.entry->source;
        Process &p = --uses[source] == 0 ? out.emplaceBack(std::move(processes[source]))
                                         : out.emplaceBack(std::as_const(processes)[source]);
        keyCopy(p, at);
    }
    return out;
}

// Whether the tree holds each process of the list once: then it is the list itself, reordered.
bool placesEachOnce(const QList<Placed> &placed, qsizetype count)
{
    if (placed.size() != count)
        return false;
    std::vector<bool> used(size_t(count), false);
    for (const Placed &at : placed) {
        const size_t source = size_t(at.entry->source);
        if (used[source])
            return false;
        used[source] = true;
    }
    return true;
}

// The same, when each process is placed once: the list is reordered where it is, one move per
// process and no second list of them.
QList<Process> reorderPlaced(QList<Process> &processes, const QList<Placed> &placed)
{
    const qsizetype count = processes.size();
    Process *data = processes.data();
    std::vector<bool> done(size_t(count), false);
    for (qsizetype start = 0; start < count; ++start) {
        if (done[size_t(start)])
            continue;
        done[size_t(start)] = true;
        qsizetype from = placed[start].entry->source;
        if (from == start)
            continue;
        // Each place of the cycle takes the process of the next, the last the first one.
        Process first = std::move(data[start]);
        qsizetype at = start;
        while (from != start) {
            data[at] = std::move(data[from]);
            at = from;
            done[size_t(at)] = true;
            from = placed[at].entry->source;
        }
        data[at] = std::move(first);
    }
    for (qsizetype i = 0; i < count; ++i)
        keyCopy(data[i], placed[i]);
    return std::move(processes);
}

} // namespace

QList<Process> arrangeProcesses(const QList<Process> &processes)
{
    return copyPlaced(processes, placeAsArranged(arrange(processes)));
}

QList<Process> buildProcessTree(const QList<Process> &processes)
{
    const QList<Arranged> arranged = arrange(processes);
    return copyPlaced(processes, placeTree(processes, arranged));
}

QList<Process> buildProcessTree(QList<Process> &&processes)
{
    // A list shared with another would be copied whole by the first move out of it.
    if (!processes.isDetached())
        return buildProcessTree(std::as_const(processes));
    const QList<Arranged> arranged = arrange(processes);
    const QList<Placed> placed = placeTree(processes, arranged);
    QList<Process> source = std::move(processes);
    if (placesEachOnce(placed, source.size()))
        return reorderPlaced(source, placed);
    return movePlaced(source, placed);
}

QList<Process> mergeProcesses(const PageBox &pages, const QList<Process> &current,
                              const QList<Process> &incoming, std::optional<qint64> pageId)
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
    orderProcesses(pages, merged, pageId);
    return buildProcessTree(std::move(merged));
}

qint64 countRoots(const QList<Process> &tree)
{
    return std::count_if(tree.begin(), tree.end(), [](const Process &p) { return p.level == 0; });
}

} // namespace tarvik
