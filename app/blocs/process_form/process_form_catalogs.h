#pragma once

// The company's lists the form's pickers and workflow buttons offer: the workflow models and the
// suppliers. Loaded after sign-in; offline, the copies stored on the device.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/organisation/supplier.h"
#include "models/process/workflow.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace tarvik {

class SupplierRepository;
class WorkflowRepository;
struct ShellSteps;

struct FormCatalogState
{
    QList<Workflow> workflows;
    QList<Supplier> suppliers;
    StatusEnum status = StatusEnum::unknown;

    friend bool operator==(const FormCatalogState &, const FormCatalogState &) = default;
};

class ProcessFormCatalogs : public StateHolder<FormCatalogState>
{
public:
    ProcessFormCatalogs(WorkflowRepository &workflows, SupplierRepository &suppliers);

    // Each ends in success (the list, from the server or the device) or error, which keeps the
    // list held. The holder must outlive the call.
    QCoro::Task<void> load();
    QCoro::Task<void> loadWorkflows();
    QCoro::Task<void> loadSuppliers();

private:
    WorkflowRepository &m_workflows;
    SupplierRepository &m_suppliers;
};

const QList<Workflow> &getWorkflows(const FormCatalogState &state);
// The loaded model of that id; none while it is not loaded.
std::optional<Workflow> getWorkflow(const FormCatalogState &state, std::optional<qint64> id);
const QList<Supplier> &getSuppliers(const FormCatalogState &state);

// Loads the lists after each sign-in.
void registerFormCatalogSteps(ShellSteps &steps);

} // namespace tarvik
