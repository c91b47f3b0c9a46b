/*
 * Serves two independent holders. The first loads the workflow models, stores them and publishes
 * them ordered by label, with the stored models as the offline source. The second keeps, for each
 * table element, the row being typed, and touches neither network nor store. Both publish changes
 * through copyWith, where a missing argument leaves that field as it was.
 */
#include "blocs/workflow/workflow_bloc.h"

#include "blocs/workflow/workflow_log.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/workflow_repository.h"
#include "storages/process_boxes.h"

#include <algorithm>

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicWorkflow, logic, workflow)

WorkflowState WorkflowState::copyWith(std::optional<QList<Workflow>> newData,
                                      StatusEnum newStatus) const
{
    WorkflowState s = *this;
    if (newData)
        s.data = std::move(*newData);
    s.status = newStatus;
    return s;
}

WorkflowBloc::WorkflowBloc(WorkflowRepository &repository, WorkflowBox &box)
    : m_repository(repository), m_box(box)
{
    setPublicationLog(lcLogicWorkflow(), "WorkflowBloc");
    on<WorkflowGetEvent>(&WorkflowBloc::onGet);
}

QCoro::Task<void> WorkflowBloc::onGet(const WorkflowGetEvent &)
{
    emitState(state().copyWith(std::nullopt, StatusEnum::loading));
    try {
        QList<Workflow> workflows = co_await m_repository.getWorkflows();
        // Offline creation reads the models from the store.
        m_box.addAll(workflows);
        // The list is moved away here, so it has to be stored before this step.
        emitState(state().copyWith(orderedByLabel(std::move(workflows)), StatusEnum::success));
    } catch (const ApiError &e) {
        if (e.isSocketError()) {
            emitState(
                    state().copyWith(orderedByLabel(m_box.getAll().values()), StatusEnum::success));
        } else {
            qCWarning(lcData) << "Workflows not loaded:" << e.what();
            // The list loaded earlier stays visible beside the error status.
            emitState(state().copyWith(std::nullopt, StatusEnum::error));
        }
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Workflows not loaded:" << e.what();
        emitState(state().copyWith(std::nullopt, StatusEnum::error));
    }
}

// Takes its own copy to sort, so a list the caller passes without moving is left untouched.
QList<Workflow> orderedByLabel(QList<Workflow> workflows)
{
    std::stable_sort(workflows.begin(), workflows.end(),
                     [](const Workflow &a, const Workflow &b) { return a.libelle < b.libelle; });
    return workflows;
}

const QList<Workflow> &getWorkflows(const WorkflowBloc &bloc)
{
    return bloc.state().data;
}

// Walks the published list and returns a copy of the first match; none before the models are
// loaded or for an unknown id.
std::optional<Workflow> getWorkflow(const WorkflowBloc &bloc, qint64 id)
{
    for (const Workflow &w : bloc.state().data) {
        if (w.id == id)
            return w;
    }
    return std::nullopt;
}

TableauState TableauState::copyWith(std::optional<StatusEnum> newStatus,
                                    std::optional<QHash<qint64, TableauRow>> newRow) const
{
    TableauState s = *this;
    if (newStatus)
        s.status = *newStatus;
    if (newRow)
        s.row = std::move(*newRow);
    return s;
}

TableauBloc::TableauBloc()
{
    setPublicationLog(lcLogicWorkflow(), "TableauBloc");
    on<TableauAddRowEvent>(&TableauBloc::onAddRow);
    on<TableauClearRowEvent>(&TableauBloc::onClearRow);
}

QCoro::Task<void> TableauBloc::onAddRow(const TableauAddRowEvent &event)
{
    // There is no wait between this and the success below, so both states are published within the
    // same run of the handler.
    emitState(state().copyWith(StatusEnum::loading, std::nullopt));
    QHash<qint64, TableauRow> rows = state().row;
    // The subscript creates an empty row for a table that has none yet. Column 7 of table 3 lands
    // in row 3 under the key "7"; the other tables keep their rows.
    rows[event.tableauId].insert(QString::number(event.columnId), event.value);
    emitState(state().copyWith(StatusEnum::success, std::move(rows)));
    co_return;
}

QCoro::Task<void> TableauBloc::onClearRow(const TableauClearRowEvent &event)
{
    QHash<qint64, TableauRow> rows = state().row;
    // The table keeps its entry, now with an empty row, and the status is left alone.
    rows.insert(event.tableauId, TableauRow{});
    emitState(state().copyWith(std::nullopt, std::move(rows)));
    co_return;
}

} // namespace tarvik
