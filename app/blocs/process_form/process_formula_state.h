#pragma once

// The state of the process form engine: the open process, its step records, element trees and
// value map, and what the last handler step left for the screens.

#include "blocs/process_form/process_request_outcomes.h"
#include "core/status_enum.h"
#include "core/value.h"
#include "models/document/document.h"
#include "models/organisation/provider_service.h"
#include "models/process/metric.h"
#include "models/process/process.h"
#include "models/process/process_step.h"
#include "models/risk/risk.h"
#include "services/process/form_utils.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

// What every process state holder keeps.
struct ProcessModelState
{
    std::optional<Process> process;
    QList<ProcessDetail> steps;
    std::optional<QString> name;
    qint64 stepIndex = 0;
    StatusEnum status = StatusEnum::unknown;

    friend bool operator==(const ProcessModelState &, const ProcessModelState &) = default;
};

// Validity flags reported by self-checking elements: step id -> element id -> flag.
using StepValidity = QMap<qint64, QMap<qint64, bool>>;

struct ProcessFormulaState : ProcessModelState
{
    std::optional<qint64> pageId;
    // Every element but the step buttons, of every model step, then the references.
    MetricsById groupMetrics;
    // The element tree of the shown step.
    QList<Metric> metrics;
    // The elements, flat, of the model steps up to the shown one.
    QList<Metric> previousMetrics;
    ValueMap rawData;
    std::optional<ProcessStep> step;
    std::optional<Asset> asset;
    // Not compared: a state that differs only here is not published.
    std::optional<qint64> subProcessId;
    QMap<qint64, bool> stepValidated;
    ValueMap validator;
    // Element tree of every model step, by step order.
    QMap<qint64, QList<Metric>> stepMetrics;
    std::optional<StepValidity> validity;
    std::optional<ProviderService> tab;
    std::optional<Value> errors;
    QList<ValueMap> tabs;
    // Step buttons of every model step, by step id.
    QMap<qint64, QList<Metric>> actionMetrics;
    QMap<qint64, QList<Process>> parentProcesses;
    QList<Process> assignedProcesses;
    QList<RiskProcess> risks;
    QStringList inputTypes;
    QList<qint64> inputMetriqueIds;
    QList<ValueMap> changedMetriques;
    std::optional<QString> route;
    std::optional<qint64> currentSignatureMetricId;
    // Work on the open process waits on the device (a save, a step action, a signature, ...),
    // not yet on the server. Set by the engine at each publication.
    bool workOnDevice = false;
    // The last option check asked of the server, and its outcome.
    OptionCheck optionCheck;
    // The last process file asked for, and where it is on this machine.
    FileFetch fetched;

    // Arguments of copyWith: a given value replaces its field, none keeps it.
    struct Changes
    {
        std::optional<Process> process = {};
        std::optional<QList<ProcessDetail>> steps = {};
        std::optional<QString> name = {};
        std::optional<qint64> stepIndex = {};
        std::optional<StatusEnum> status = {};
        std::optional<qint64> pageId = {};
        std::optional<MetricsById> groupMetrics = {};
        std::optional<QList<Metric>> metrics = {};
        std::optional<QList<Metric>> previousMetrics = {};
        std::optional<ValueMap> rawData = {};
        std::optional<ProcessStep> step = {};
        std::optional<Asset> asset = {};
        std::optional<qint64> subProcessId = {};
        std::optional<QMap<qint64, bool>> stepValidated = {};
        std::optional<ValueMap> validator = {};
        std::optional<QMap<qint64, QList<Metric>>> stepMetrics = {};
        std::optional<StepValidity> validity = {};
        std::optional<ProviderService> tab = {};
        std::optional<Value> errors = {};
        std::optional<QList<ValueMap>> tabs = {};
        std::optional<QMap<qint64, QList<Metric>>> actionMetrics = {};
        std::optional<QMap<qint64, QList<Process>>> parentProcesses = {};
        std::optional<QList<Process>> assignedProcesses = {};
        std::optional<QList<RiskProcess>> risks = {};
        std::optional<QStringList> inputTypes = {};
        std::optional<QList<qint64>> inputMetriqueIds = {};
        std::optional<QList<ValueMap>> changedMetriques = {};
        std::optional<QString> route = {};
        std::optional<qint64> currentSignatureMetricId = {};
        // Empties `tab`, whatever `tab` above says.
        bool forceUpdate = false;
    };

    // No field can be emptied through a copy; start from the initial state for that.
    ProcessFormulaState copyWith(Changes changes) const;

    friend bool operator==(const ProcessFormulaState &a, const ProcessFormulaState &b);
};

} // namespace tarvik
