#pragma once

// The workflow models of the company.

#include "models/process/workflow.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class WorkflowRepository
{
public:
    // Empty on any failure: the caller cannot tell it from a company without workflows.
    QCoro::Task<QList<Workflow>> getWorkflows();
};

} // namespace tarvik
