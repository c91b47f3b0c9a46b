#pragma once

// The box classes the process engine reads and writes, handed in like its repositories: the
// root's factory takes them from the registry (provideBoxes serves each over the store), a test
// from a registry over its own store.

namespace tarvik {

class ActivityInstanceBox;
class AuthenticationBox;
class EquipmentBox;
class LogBox;
class ProcessBox;
class ProviderBox;
class Registry;
class RiskBox;
class RiskProcessBox;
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

    // Each box class as `registry` serves it; the registry must outlive the engine.
    static ProcessFormBoxes from(Registry &registry);
};

} // namespace tarvik
