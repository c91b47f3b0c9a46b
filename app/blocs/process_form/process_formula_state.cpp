/*
 * Copies and compares the form state. copyWith starts from the whole current state and moves in
 * just the values given in Changes, so a handler names what it changes and keeps the rest.
 * Equality goes through comparedFields, so a new field takes part in copies and comparisons only
 * once it is added in both places.
 */
#include "blocs/process_form/process_formula_state.h"

#include <tuple>

namespace tarvik {

namespace {

// For a plain field: an empty argument leaves it as it is, a given one is moved out of the Changes
// copy.
template<class T>
void replace(T &field, std::optional<T> &given)
{
    if (given)
        field = std::move(*given);
}

// For a field that may itself be empty: an empty argument still means keep, so this fills the
// field but cannot clear it.
template<class T>
void replace(std::optional<T> &field, std::optional<T> &given)
{
    if (given)
        field = std::move(given);
}

// Every field that equality covers: all but subProcessId.
auto comparedFields(const ProcessFormulaState &s)
{
    // The tuple holds references into the state and must not outlive it; the base part is compared
    // as one element by its own equality.
    return std::tie(static_cast<const ProcessModelState &>(s), s.pageId, s.groupMetrics, s.metrics,
                    s.previousMetrics, s.rawData, s.step, s.asset, s.stepValidated, s.validator,
                    s.stepMetrics, s.validity, s.tab, s.errors, s.tabs, s.actionMetrics,
                    s.parentProcesses, s.assignedProcesses, s.risks, s.inputTypes,
                    s.inputMetriqueIds, s.changedMetriques, s.route, s.currentSignatureMetricId,
                    s.workOnDevice, s.optionCheck, s.fetched);
}

} // namespace

ProcessFormulaState ProcessFormulaState::copyWith(Changes c) const
{
    ProcessFormulaState s = *this;
    replace(s.process, c.process);
    replace(s.steps, c.steps);
    replace(s.name, c.name);
    replace(s.stepIndex, c.stepIndex);
    replace(s.status, c.status);
    replace(s.pageId, c.pageId);
    replace(s.groupMetrics, c.groupMetrics);
    replace(s.metrics, c.metrics);
    replace(s.previousMetrics, c.previousMetrics);
    replace(s.rawData, c.rawData);
    replace(s.step, c.step);
    replace(s.asset, c.asset);
    replace(s.subProcessId, c.subProcessId);
    replace(s.stepValidated, c.stepValidated);
    replace(s.validator, c.validator);
    replace(s.stepMetrics, c.stepMetrics);
    replace(s.validity, c.validity);
    replace(s.tab, c.tab);
    // A null value is no value: the field stays.
    if (c.errors && !c.errors->isNull())
        s.errors = std::move(c.errors);
    replace(s.tabs, c.tabs);
    replace(s.actionMetrics, c.actionMetrics);
    replace(s.parentProcesses, c.parentProcesses);
    replace(s.assignedProcesses, c.assignedProcesses);
    replace(s.risks, c.risks);
    replace(s.inputTypes, c.inputTypes);
    replace(s.inputMetriqueIds, c.inputMetriqueIds);
    replace(s.changedMetriques, c.changedMetriques);
    replace(s.route, c.route);
    replace(s.currentSignatureMetricId, c.currentSignatureMetricId);
    // Applied after the tab argument, so it wins when both are given.
    if (c.forceUpdate)
        s.tab.reset();
    return s;
}

bool operator==(const ProcessFormulaState &a, const ProcessFormulaState &b)
{
    return comparedFields(a) == comparedFields(b);
}

} // namespace tarvik
