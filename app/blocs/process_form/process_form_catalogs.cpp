/*
 * Keeps the workflow models and the suppliers in one state fed from two sides: workflows are
 * copied when the workflow holder changes, suppliers are fetched by loadSuppliers. Both paths
 * publish a copy of the whole state, so each must start from the current one. The getters read a
 * state handed to them.
 */
#include "blocs/process_form/process_form_catalogs.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/shell/shell_steps.h"
#include "blocs/workflow/workflow_bloc.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/log.h"
#include "core/registry.h"
#include "repositories/organisation_repositories.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"

namespace tarvik {

ProcessFormCatalogs::ProcessFormCatalogs(WorkflowBloc &workflows, SupplierRepository &suppliers,
                                         SupplierBox &supplierBox)
    : m_workflows(workflows), m_suppliers(suppliers), m_supplierBox(supplierBox)
{
    setPublicationLog(lcLogicProcess(), "ProcessFormCatalogs");
    auto follow = [this] {
        // Changes of the workflow holder that leave its list alone, such as a new status, publish
        // nothing here.
        if (state().workflows == m_workflows.state().data)
            return;
        FormCatalogState s = state();
        s.workflows = m_workflows.state().data;
        emitState(std::move(s));
    };
    // With this as context, Qt drops the connection when the holder is destroyed, so the lambda is
    // not called on a dead object. The direct call after it takes over models loaded earlier.
    QObject::connect(&m_workflows, &StateHolderBase::changed, this, follow);
    follow();
}

QCoro::Task<void> ProcessFormCatalogs::load()
{
    m_workflows.add(WorkflowGetEvent{});
    co_await m_workflows.idle();
    co_await loadSuppliers();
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
        // What the pickers offer offline.
        m_supplierBox.addAll(suppliers);
    } catch (const ApiError &e) {
        if (e.isSocketError()) {
            // Without a connection the stored copies are used and the load still ends in success.
            suppliers = m_supplierBox.getAll().values();
        } else {
            qCWarning(lcLogicProcess) << "Suppliers not loaded, status" << e.status();
            failed = true;
        }
    } catch (const std::exception &e) {
        qCWarning(lcLogicProcess) << "Suppliers not loaded:" << e.what();
        failed = true;
    }
    // Read again after the await: workflows may have been published meanwhile, and the copy from
    // before would put the old ones back.
    s = state();
    if (!failed)
        s.suppliers = std::move(suppliers);
    s.status = failed ? StatusEnum::error : StatusEnum::success;
    emitState(std::move(s));
}

// Refers into the state passed in, so that state must outlive the reference.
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
    // In place of the shell's stand-in of the same name.
    steps.startup.add({QStringLiteral("Supplier.get"), 90, [](const StartupContext &c) {
                           // Detached, so start-up goes on while the suppliers load.
                           startDetached(c.registry.get<ProcessFormCatalogs>().loadSuppliers(),
                                         "suppliers");
                       }});
}

} // namespace tarvik
