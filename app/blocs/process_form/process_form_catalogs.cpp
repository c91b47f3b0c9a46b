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
    FormCatalogState s = state();
    s.status = StatusEnum::loading;
    emitState(s);
    bool failed = false;
    QList<Workflow> workflows;
    QList<Supplier> suppliers;
    try {
        // The repository answers an empty list for any failure; the stored models stand in.
        workflows = co_await m_workflows.getWorkflows();
        if (workflows.isEmpty())
            workflows = WorkflowBox::instance().getAll().values();
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Workflow models not loaded:" << e.what();
        failed = true;
    }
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
    s.workflows = std::move(workflows);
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
    steps.startup.add({QStringLiteral("FormCatalogs.load"), 125, [](const StartupContext &c) {
                           startDetached(c.registry.get<ProcessFormCatalogs>().load(),
                                         "form catalogs");
                       }});
}

} // namespace tarvik
