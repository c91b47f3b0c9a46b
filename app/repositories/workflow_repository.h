#pragma once

// The workflow models of the company.

#include "models/process/workflow.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class ApiClient;

class WorkflowRepository
{
public:
    explicit WorkflowRepository(ApiClient &api) : m_api(api) { }
    // Empty on any failure: the caller cannot tell it from a company without workflows.
    QCoro::Task<QList<Workflow>> getWorkflows();

private:
    ApiClient &m_api;
};

} // namespace tarvik
