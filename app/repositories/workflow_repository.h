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
    // Throws ApiError when the server cannot be reached; empty on any other failure.
    QCoro::Task<QList<Workflow>> getWorkflows();

private:
    ApiClient &m_api;
};

} // namespace tarvik
