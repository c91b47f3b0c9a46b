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
class ProcessBox final : public AbstractBox<ProcessBox, Process>
{
public:
    static constexpr const char *kBoxName = "process";
    using AbstractBox::add;
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::getProcessList;
    using AbstractBox::put;
    using AbstractBox::putAwaited;
    using AbstractBox::remove;

    // Complete when the store has written them.
    QCoro::Task<void> addAll(QList<Process> processes);
    QCoro::Task<void> removeAll();

    // Each stored process under its trackId (-1 when it has none); of several under one key, the
    // last in key order.
    QMap<qint64, Process> groupData() const;
};

class PageBox final : public AbstractBox<PageBox, Page>
{
public:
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
    static constexpr const char *kBoxName = "workflow";
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::removeAll;
};

class StatusBox final : public AbstractBox<StatusBox, Status>
{
public:
    static constexpr const char *kBoxName = "status";
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::removeAll;
};

class DataBox final : public AbstractBox<DataBox, Data>
{
public:
    static constexpr const char *kBoxName = "data";
    using AbstractBox::addAll;
    using AbstractBox::getAll;
};

// By data model id.
class DataQueryBox final : public AbstractBox<DataQueryBox, DataQuery>
{
public:
    static constexpr const char *kBoxName = "dataQuery";
    using AbstractBox::get;
    using AbstractBox::put;
};

} // namespace tarvik
