#pragma once

// Reference data of the process screens: the company's workflow models, and the row being
// entered in each table element of the open forms.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "core/value.h"
#include "models/process/workflow.h"

#include <QHash>
#include <QList>

#include <optional>

namespace tarvik {

class WorkflowBox;
class WorkflowRepository;

struct WorkflowState
{
    QList<Workflow> data;
    StatusEnum status = StatusEnum::unknown;

    // Without `data` the current list stays.
    WorkflowState copyWith(std::optional<QList<Workflow>> data, StatusEnum status) const;

    friend bool operator==(const WorkflowState &, const WorkflowState &) = default;
};

struct WorkflowGetEvent
{ };

class WorkflowBloc : public StateHolder<WorkflowState>
{
public:
    // Both must outlive the holder.
    WorkflowBloc(WorkflowRepository &repository, WorkflowBox &box);

private:
    QCoro::Task<void> onGet(const WorkflowGetEvent &event);

    WorkflowRepository &m_repository;
    WorkflowBox &m_box;
};

// The models ordered by label, in code-unit order; equal labels keep their order.
QList<Workflow> orderedByLabel(QList<Workflow> workflows);
const QList<Workflow> &getWorkflows(const WorkflowBloc &bloc);
std::optional<Workflow> getWorkflow(const WorkflowBloc &bloc, qint64 id);

// A table row: column element id (as text) -> value.
using TableauRow = ValueMap;

struct TableauState
{
    StatusEnum status = StatusEnum::unknown;
    // Table element id -> the row being entered in it.
    QHash<qint64, TableauRow> row;

    // Each field not given stays.
    TableauState copyWith(std::optional<StatusEnum> status,
                          std::optional<QHash<qint64, TableauRow>> row) const;

    friend bool operator==(const TableauState &, const TableauState &) = default;
};

struct TableauAddRowEvent
{
    qint64 columnId = 0;
    Value value;
    qint64 tableauId = 0;
};

struct TableauClearRowEvent
{
    qint64 tableauId = 0;
};

// Rows live in memory only: a row is what the user is typing, not yet the process's value.
class TableauBloc : public StateHolder<TableauState>
{
public:
    TableauBloc();

private:
    QCoro::Task<void> onAddRow(const TableauAddRowEvent &event);
    QCoro::Task<void> onClearRow(const TableauClearRowEvent &event);
};

} // namespace tarvik
