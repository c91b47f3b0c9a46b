#pragma once

// The box classes the process engine reads and writes, handed in like its repositories: the
// root's factory takes them from the registry (provideBoxes serves each over the store), a test
// from a registry over its own store.

#include "services/process/process_service.h"
#include "services/process/process_status_service.h"

namespace tarvik {

class ActivityInstanceBox;
class AuthenticationBox;
class AuthorizationSchemaBox;
class EquipmentBox;
class LogBox;
class ProcessBox;
class ProviderBox;
class Registry;
class RiskBox;
class RiskProcessBox;
class ServiceBox;
class StatusBox;
class UserBox;
class WorkflowBox;

struct ProcessFormBoxes
{
    ProcessBox &processes;
    EquipmentBox &equipment;
    AuthenticationBox &authentication;
    UserBox &users;
    ProviderBox &providers;
    StatusBox &statuses;
    LogBox &logs;
    RiskBox &risks;
    RiskProcessBox &riskProcesses;
    ActivityInstanceBox &instances;
    WorkflowBox &workflows;
    ServiceBox &services;
    AuthorizationSchemaBox &schemas;

    // The boxes a step's tabs and a process's status read.
    StepTabBoxes tabs() const { return {users, providers, services}; }
    ProcessStatusBoxes status() const { return {workflows, tabs()}; }
    // The boxes a process made on the device reads and writes.
    ProcessCreationBoxes creation() const
    {
        return {workflows, processes, instances, equipment, tabs()};
    }

    // Each box class as `registry` serves it; the registry must outlive the engine.
    static ProcessFormBoxes from(Registry &registry);
};

} // namespace tarvik
