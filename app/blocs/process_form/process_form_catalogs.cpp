#include "blocs/process_form/process_form_catalogs.h"

#include "blocs/shell/shell_steps.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/log.h"
#include "core/registry.h"
#include "repositories/organisation_repositories.h"
#include "repositories/workflow_repository.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"

namespace tarvik {

ProcessFormCatalogs::ProcessFormCatalogs(WorkflowRepository &workflows,
                                         SupplierRepository &suppliers)
    : m_workflows(workflows), m_suppliers(suppliers)
{ }

QCoro::Task<void> ProcessFormCatalogs::load()
{
    co_await loadWorkflows();
    co_await loadSuppliers();
}

QCoro::Task<void> ProcessFormCatalogs::loadWorkflows()
{
    FormCatalogState s = state();
    s.status = StatusEnum::loading;
    emitState(s);
    bool failed = false;
    QList<Workflow> workflows;
    try {
        // The repository answers an empty list for any failure; the stored models stand in.
        workflows = co_await m_workflows.getWorkflows();
        if (workflows.isEmpty())
            workflows = WorkflowBox::instance().getAll().values();
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Workflow models not loaded:" << e.what();
        failed = true;
    }
    s = state();
    if (!failed)
        s.workflows = std::move(workflows);
    s.status = failed ? StatusEnum::error : StatusEnum::success;
    emitState(std::move(s));
}

QCoro::Task<void> ProcessFormCatalogs::loadSuppliers()
{
    FormCatalogState s = state();
    s.status = StatusEnum::loading;
    emitState(s);
    bool failed = false;
    QList<Supplier> suppliers;
    try {
        suppliers = co_await m_suppliers.getSuppliers();
    } catch (const ApiError &e) {
        if (e.isSocketError()) {
            suppliers = SupplierBox::instance().getAll().values();
        } else {
            qCWarning(lcData) << "Suppliers not loaded, status" << e.status();
            failed = true;
        }
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Suppliers not loaded:" << e.what();
        failed = true;
    }
    s = state();
    if (!failed)
        s.suppliers = std::move(suppliers);
    s.status = failed ? StatusEnum::error : StatusEnum::success;
    emitState(std::move(s));
}

const QList<Workflow> &getWorkflows(const FormCatalogState &state)
{
    return state.workflows;
}

std::optional<Workflow> getWorkflow(const FormCatalogState &state, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (const Workflow &w : state.workflows) {
        if (w.id == *id)
            return w;
    }
    return std::nullopt;
}

const QList<Supplier> &getSuppliers(const FormCatalogState &state)
{
    return state.suppliers;
}

void registerFormCatalogSteps(ShellSteps &steps)
{
    // In place of the shell's stand-ins of the same names.
    steps.startup.add({QStringLiteral("Workflow.get"), 40, [](const StartupContext &c) {
                           startDetached(c.registry.get<ProcessFormCatalogs>().loadWorkflows(),
                                         "workflow models");
                       }});
    steps.startup.add({QStringLiteral("Supplier.get"), 90, [](const StartupContext &c) {
                           startDetached(c.registry.get<ProcessFormCatalogs>().loadSuppliers(),
                                         "suppliers");
                       }});
}

} // namespace tarvik
