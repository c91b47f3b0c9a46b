#pragma once

// What the screens read of the process form state. A view subscribes by comparing the selected
// value on each `changed` of the engine and rebuilding only when it differs.

#include "blocs/process_form/process_formula_state.h"
#include "models/risk/mode_operatoire.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tarvik {

class ModeOperatoireBox;
class ProcessFormulaBloc;
class ProviderBox;

StatusEnum getProcessStatus(const ProcessFormulaState &state);
bool isLoading(const ProcessFormulaState &state);

const std::optional<Process> &selectProcess(const ProcessFormulaState &state);
std::optional<qint64> selectProcessId(const ProcessFormulaState &state);
std::optional<qint64> selectWorkflowId(const ProcessFormulaState &state);
std::optional<qint64> selectPage(const ProcessFormulaState &state);
// Every model step, hidden ones included.
QList<ProcessStep> selectProcessSteps(const ProcessFormulaState &state);
// The records of the visible steps.
const QList<ProcessDetail> &selectProcessDetails(const ProcessFormulaState &state);
// The record of the shown step; none when the index falls outside the records (no visible step).
std::optional<ProcessDetail> selectProcessDetail(const ProcessFormulaState &state);
const std::optional<ProcessStep> &selectStep(const ProcessFormulaState &state);
std::optional<qint64> selectStepId(const ProcessFormulaState &state);
const QMap<qint64, QList<Metric>> &selectStepMetrics(const ProcessFormulaState &state);
const MetricsById &selectGroupMetrics(const ProcessFormulaState &state);
const QList<Metric> &selectPreviousMetrics(const ProcessFormulaState &state);

// The buttons of a step; empty without a step id or when the step has none.
QList<Metric> selectActionMetrics(const ProcessFormulaState &state, std::optional<qint64> stepId);
// The step's first button of configuration type 2.
std::optional<Metric> selectOptionActionMetric(const ProcessFormulaState &state,
                                               std::optional<qint64> stepId);
// The step's buttons of configuration type -1.
QList<Metric> selectNewActionMetrics(const ProcessFormulaState &state,
                                     std::optional<qint64> stepId);

const ValueMap &selectRawData(const ProcessFormulaState &state);
// Null when the key has no value.
Value selectValue(const ProcessFormulaState &state, const QString &key);
// The value of the first equipment picker; null without elements.
Value selectValueByDataType(const ProcessFormulaState &state);
// The stored operating modes the form names (ProcessDataService::getModeOperators).
QList<ModeOperatoire> selectModeOperatoires(const ProviderBox &providers,
                                            const ModeOperatoireBox &modes,
                                            const ProcessFormulaState &state);
std::optional<ValueMap> selectRefData(const ProcessFormulaState &state);
std::optional<QList<Metric>> selectReferences(const ProcessFormulaState &state);
std::optional<ValueMap> selectLastStatus(const ProcessFormulaState &state);
// The authorisations of the shown step; none without a process.
std::optional<QList<ProcessAuthorization>>
selectProcessAuthorities(const ProcessFormulaState &state);
QList<Process> selectParentProcesses(const ProcessFormulaState &state, qint64 elementId);
const QList<ValueMap> &selectTabs(const ProcessFormulaState &state);
const ValueMap &selectValidator(const ProcessFormulaState &state);
const QList<RiskProcess> &selectRisks(const ProcessFormulaState &state);
// Empty when no process is open.
QList<ProcessFile> selectProcessFiles(const ProcessFormulaState &state);

bool isWorkflowsForRondAutomatic(const ProcessFormulaState &state);
ValueList getWorkflowsForRond(const ProcessFormulaState &state);
// "<step id>@<tab id>" for every current step state of a tab.
QMap<QString, bool> getEtatEtapes(const ProcessFormulaState &state);
// The people of the process: those chosen in employee pickers, the creator, the last editor
// (neither when a super administrator) and the validators.
ValueList selectUserComp(const ProcessFormulaState &state);

const std::optional<Process> &readProcess(const ProcessFormulaBloc &bloc);

// The last element of that type, in map order.
std::optional<Metric> getMetricByType(const MetricsById &elements, const QString &type);
// False once an element of the step reported itself invalid.
bool selectIsValidity(const ProcessFormulaState &state, const std::optional<ProcessStep> &step);

} // namespace tarvik
