#pragma once

// Box classes of processes and what describes them: workflows, pages, statuses and data boards.

#include "models/process/data_board.h"
#include "models/process/process.h"
#include "models/process/status.h"
#include "models/process/workflow.h"
#include "storages/abstract_box.h"

#include <QMap>

namespace tarvik {

// By process id, or by the local id of a process created offline.
//
// A process created offline is stored under its server id, once the server has created it, with
// its local id as trackId: the link by which work queued under the local id finds it. Every later
// copy stored under that id keeps the link when it brings none of its own (a server answer names
// the process by its own id).
class ProcessBox final : public AbstractBox<ProcessBox, Process>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "process";
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::getProcessList;
    using AbstractBox::remove;

    void add(Process process);
    void put(MapKey key, Process process);
    QCoro::Task<void> putAwaited(MapKey key, Process process);
    // Complete when the store has written them.
    QCoro::Task<void> addAll(QList<Process> processes);
    QCoro::Task<void> removeAll();

    // Each stored process under its trackId (-1 when it has none); of several under one key, the
    // last in key order.
    QMap<qint64, Process> groupData() const;

private:
    // The process with the link of the copy stored under `key`, when it lacks one.
    Process withLink(const MapKey &key, Process process) const;
};

class PageBox final : public AbstractBox<PageBox, Page>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "page";
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::remove;
    using AbstractBox::removeAll;
};

class WorkflowBox final : public AbstractBox<WorkflowBox, Workflow>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "workflow";
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::removeAll;
};

class StatusBox final : public AbstractBox<StatusBox, Status>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "status";
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::removeAll;
};

class DataBox final : public AbstractBox<DataBox, Data>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "data";
    using AbstractBox::addAll;
    using AbstractBox::getAll;
};

// By data model id.
class DataQueryBox final : public AbstractBox<DataQueryBox, DataQuery>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "dataQuery";
    using AbstractBox::get;
    using AbstractBox::put;
};

} // namespace tarvik
