#pragma once

// A board's flat process list turned into what its screens show: ordered by the board's order
// setting and arranged as a tree, each root followed by its children, a child shown once under
// every path that leads to it from a root (a process may have several parents).

#include "models/process/process.h"
#include "models/process/tableau.h"

#include <QList>

#include <optional>

namespace tarvik {

class PageBox;

// The order setting of the stored board page; none when the page, its configuration or its
// order is missing.
std::optional<TableauOrderConfig> getOrderBy(const PageBox &pages, qint64 pageId);

// The processes ordered for the page: the server's order when the page orders by another column
// than "lastModifyAt", else the latest modified first (the list is sorted in place).
QList<Process> orderProcesses(const PageBox &pages, QList<Process> &processes,
                              std::optional<qint64> pageId);

// The expanded and keyed copies that the tree is built from: one copy per parent entry, keyed
// by the ids of its path from a root. A process that only a cycle of parent links reaches is
// left out; a cycle that a root reaches is cut where a process would enter itself again.
QList<Process> arrangeProcesses(const QList<Process> &processes);

// Pre-order: each root (input order), then its children sorted by `idx`, with `level`, `key`
// and `parentKey` set.
QList<Process> buildProcessTree(const QList<Process> &processes);
// The same, taking the processes of a list that is not shared instead of copying them.
QList<Process> buildProcessTree(QList<Process> &&processes);

// The union by id (a later copy wins and keeps the first position), ordered and built again.
QList<Process> mergeProcesses(const PageBox &pages, const QList<Process> &current,
                              const QList<Process> &incoming, std::optional<qint64> pageId);

// The number of roots (`level` 0) of a built tree.
qint64 countRoots(const QList<Process> &tree);

} // namespace tarvik
