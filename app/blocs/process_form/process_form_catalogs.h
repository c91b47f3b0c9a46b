#pragma once

// The company's lists the form's pickers and workflow buttons offer: the workflow models (those
// of the workflow holder, followed) and the suppliers. Loaded after sign-in; offline, the copies
// stored on the device.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/organisation/supplier.h"
#include "models/process/workflow.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace tarvik {

class SupplierBox;
class SupplierRepository;
class WorkflowBloc;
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
    // All three must outlive the holder.
    ProcessFormCatalogs(WorkflowBloc &workflows, SupplierRepository &suppliers,
                        SupplierBox &supplierBox);

    // Each ends in success (the list, from the server or the device) or error, which keeps the
    // list held. The holder must outlive the call. load() asks the workflow holder too.
    QCoro::Task<void> load();
    QCoro::Task<void> loadSuppliers();

private:
    WorkflowBloc &m_workflows;
    SupplierRepository &m_suppliers;
    SupplierBox &m_supplierBox;
};

const QList<Workflow> &getWorkflows(const FormCatalogState &state);
// The loaded model of that id; none while it is not loaded.
std::optional<Workflow> getWorkflow(const FormCatalogState &state, std::optional<qint64> id);
const QList<Supplier> &getSuppliers(const FormCatalogState &state);

// Loads the suppliers after each sign-in (the workflow holder has its own step).
void registerFormCatalogSteps(ShellSteps &steps);

} // namespace tarvik
