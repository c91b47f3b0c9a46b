/*
 * Reads values out of a form state for the screens, without changing that state. Most functions
 * return a field or a value derived from the open process, the shown step or the maps keyed by
 * step and element ids; the longer ones filter or merge several of these. Missing data is not an
 * error here: a closed process, an absent step or an unknown id ends in an empty optional, an
 * empty container or a null value, depending on the return type. The selectors that return
 * references point into the state passed in, so a caller that outlives that state has to copy.
 */
#include "blocs/process_form/process_formula_selector.h"

#include "blocs/process_form/process_formula_bloc.h"
#include "services/process/process_data_service.h"
#include "services/process/process_step_multiple_service.h"

namespace tarvik {

namespace {

// Returns a pointer into the state's own map, which spares a copy of the list. It holds only while
// that state lives and its map is unchanged. Null covers both a missing step id and a step with no
// entry, so callers test once.
const QList<Metric> *buttonsOf(const ProcessFormulaState &state, std::optional<qint64> stepId)
{
    if (!stepId)
        return nullptr;
    const auto it = state.actionMetrics.constFind(*stepId);
    return it == state.actionMetrics.cend() ? nullptr : &*it;
}

bool hasButtonType(const Metric &m, qint64 type)
{
    // A button without configuration matches no type, not even -1.
    return m.config && m.config->type == type;
}

ValueMap shownStepConfig(const ProcessFormulaState &state)
{
    // Without a shown step this gives an empty map, so callers look up their key without testing
    // for the step first.
    return state.step ? getStepConfig(state.step->config) : ValueMap();
}

} // namespace

StatusEnum getProcessStatus(const ProcessFormulaState &state)
{
    return state.status;
}

bool isLoading(const ProcessFormulaState &state)
{
    return state.status == StatusEnum::loading;
}

const std::optional<Process> &selectProcess(const ProcessFormulaState &state)
{
    return state.process;
}

std::optional<qint64> selectProcessId(const ProcessFormulaState &state)
{
    return state.process ? std::optional<qint64>(state.process->id) : std::nullopt;
}

std::optional<qint64> selectWorkflowId(const ProcessFormulaState &state)
{
    return state.process ? std::optional<qint64>(state.process->workflow.id) : std::nullopt;
}

std::optional<qint64> selectPage(const ProcessFormulaState &state)
{
    return state.pageId;
}

QList<ProcessStep> selectProcessSteps(const ProcessFormulaState &state)
{
    // No process and a process without steps both come out as an empty list; selectProcess tells
    // them apart.
    return state.process ? state.process->processSteps : QList<ProcessStep>();
}

const QList<ProcessDetail> &selectProcessDetails(const ProcessFormulaState &state)
{
    return state.steps;
}

std::optional<ProcessDetail> selectProcessDetail(const ProcessFormulaState &state)
{
    if (state.stepIndex < 0 || state.stepIndex >= state.steps.size())
        return std::nullopt;
    return state.steps.at(state.stepIndex);
}

const std::optional<ProcessStep> &selectStep(const ProcessFormulaState &state)
{
    return state.step;
}

std::optional<qint64> selectStepId(const ProcessFormulaState &state)
{
    return state.step ? std::optional<qint64>(state.step->id) : std::nullopt;
}

const QMap<qint64, QList<Metric>> &selectStepMetrics(const ProcessFormulaState &state)
{
    return state.stepMetrics;
}

const MetricsById &selectGroupMetrics(const ProcessFormulaState &state)
{
    return state.groupMetrics;
}

const QList<Metric> &selectPreviousMetrics(const ProcessFormulaState &state)
{
    return state.previousMetrics;
}

QList<Metric> selectActionMetrics(const ProcessFormulaState &state, std::optional<qint64> stepId)
{
    const QList<Metric> *buttons = buttonsOf(state, stepId);
    return buttons ? *buttons : QList<Metric>();
}

std::optional<Metric> selectOptionActionMetric(const ProcessFormulaState &state,
                                               std::optional<qint64> stepId)
{
    if (const QList<Metric> *buttons = buttonsOf(state, stepId)) {
        for (const Metric &m : *buttons) {
            // Stops at the first match in list order, whereas selectNewActionMetrics collects all
            // of its matches.
            if (hasButtonType(m, 2))
                return m;
        }
    }
    return std::nullopt;
}

QList<Metric> selectNewActionMetrics(const ProcessFormulaState &state, std::optional<qint64> stepId)
{
    QList<Metric> out;
    if (const QList<Metric> *buttons = buttonsOf(state, stepId)) {
        for (const Metric &m : *buttons) {
            if (hasButtonType(m, -1))
                out.append(m);
        }
    }
    return out;
}

const ValueMap &selectRawData(const ProcessFormulaState &state)
{
    return state.rawData;
}

Value selectValue(const ProcessFormulaState &state, const QString &key)
{
    return state.rawData.value(MapKey(key));
}

Value selectValueByDataType(const ProcessFormulaState &state)
{
    if (state.groupMetrics.isEmpty())
        return Value();
    return ProcessDataService::getValueByDataType(state.rawData, state.groupMetrics,
                                                  QStringLiteral("equipment_picker"));
}

QList<ModeOperatoire> selectModeOperatoires(const ProviderBox &providers,
                                            const ModeOperatoireBox &modes,
                                            const ProcessFormulaState &state)
{
    if (state.groupMetrics.isEmpty())
        return {};
    // The step is tested before it is dereferenced. The tab is handed to the service only for a
    // multiple step; for other steps the service receives none, even if the state still holds a
    // tab.
    const bool perTab = state.step && ProcessStepMultipleService::isMultipleStep(&*state.step);
    return ProcessDataService::getModeOperators(providers, modes, state.rawData, state.groupMetrics,
                                                perTab ? state.tab : std::nullopt);
}

std::optional<ValueMap> selectRefData(const ProcessFormulaState &state)
{
    // Empty only when no process is open: an open process with no reference data gives a present
    // but empty map.
    return state.process ? std::optional<ValueMap>(state.process->refData) : std::nullopt;
}

std::optional<QList<Metric>> selectReferences(const ProcessFormulaState &state)
{
    // An empty optional has two causes here: no open process, or an open process whose own
    // references are unset. selectLastStatus behaves the same way.
    return state.process ? state.process->references : std::nullopt;
}

std::optional<ValueMap> selectLastStatus(const ProcessFormulaState &state)
{
    return state.process ? state.process->lastStatus : std::nullopt;
}

std::optional<QList<ProcessAuthorization>>
selectProcessAuthorities(const ProcessFormulaState &state)
{
    if (!state.process)
        return std::nullopt;
    const std::optional<qint64> stepId = selectStepId(state);
    QList<ProcessAuthorization> out;
    for (const ProcessAuthorization &a : state.process->processAuthorities) {
        // With no step shown, stepId is empty and an authorisation that carries a step id does not
        // match. The result is then still a list, since an empty optional is kept for the missing
        // process.
        if (a.stepId == stepId)
            out.append(a);
    }
    return out;
}

QList<Process> selectParentProcesses(const ProcessFormulaState &state, qint64 elementId)
{
    // An element id without an entry gives an empty list.
    return state.parentProcesses.value(elementId);
}

const QList<ValueMap> &selectTabs(const ProcessFormulaState &state)
{
    return state.tabs;
}

const ValueMap &selectValidator(const ProcessFormulaState &state)
{
    return state.validator;
}

const QList<RiskProcess> &selectRisks(const ProcessFormulaState &state)
{
    return state.risks;
}

QList<ProcessFile> selectProcessFiles(const ProcessFormulaState &state)
{
    return state.process ? state.process->processFiles : QList<ProcessFile>();
}

bool isWorkflowsForRondAutomatic(const ProcessFormulaState &state)
{
    const Value &flag = shownStepConfig(state).value("workflowsForRondAutomatique");
    // The type is checked first, so a text or a number in the configuration does not count as
    // true.
    return flag.isBool() && flag.toBool();
}

ValueList getWorkflowsForRond(const ProcessFormulaState &state)
{
    ValueList ids;
    const Value &list = shownStepConfig(state).value("workflowsForRond");
    if (!list.isList())
        return ids;
    for (const Value &item : list.toList())
        ids.append(item.isMap() ? item.toMap().value("id") : Value());
    return ids;
}

QMap<QString, bool> getEtatEtapes(const ProcessFormulaState &state)
{
    QMap<QString, bool> out;
    if (!state.process || !state.process->etatEtapes)
        return out;
    for (const Value &entry : *state.process->etatEtapes) {
        if (!entry.isMap())
            continue;
        const ValueMap &e = entry.toMap();
        const Value &tab = e.value("tab");
        // Entries without a tab and obsolete ones add no key.
        if (!tab.isMap() || e.value("obsolete").toBool())
            continue;
        const Value &tabId = tab.toMap().value("id");
        const QString tabPart = tabId.isNull() ? QStringLiteral(" - 1") : tabId.textForm();
        // Step 12 on tab 5 gives the key "12@5". Entries with the same step and tab fall on one
        // key, and the value stored is always true, so a missing key is what says no.
        out.insert(e.value("etapeId").textForm() + QLatin1Char('@') + tabPart, true);
    }
    return out;
}

// The result may hold duplicates: a creator with id 7 who was also the last editor appears twice.
// Callers that need distinct people have to filter.
ValueList selectUserComp(const ProcessFormulaState &state)
{
    ValueList ids;
    for (const Metric &m : state.groupMetrics) {
        if (m.dataType != u"my_company_employee_simple_picker")
            continue;
        const Value &value = state.rawData.value(MapKey(QString::number(m.id)));
        // A picker counts as single unless its configuration says multiple. A single picker's
        // value is added as it is, even when null, so the result may contain nulls.
        if (!(m.config && m.config->multiple.value_or(false))) {
            ids.append(value);
        } else if (value.isList()) {
            // The chosen people are added one by one, not as a nested list.
            ids.append(value.toList());
        } else if (!value.isNull()) {
            // A multiple picker may hold one bare value instead of a list; it is kept, and only
            // null is skipped.
            ids.append(value);
        }
    }
    if (!state.process)
        return ids;
    const Process &p = *state.process;
    if (p.userCreated && !p.userCreated->isSuperAdmin)
        ids.append(Value(p.userCreated->id));
    if (p.lastUpdatedUser && !p.lastUpdatedUser->isSuperAdmin)
        ids.append(Value(p.lastUpdatedUser->id));
    if (p.processValidators) {
        for (const std::optional<User> &u : *p.processValidators) {
            // Empty validator slots are skipped. Unlike the creator and the last editor, a
            // validator is added without the super administrator test.
            if (u)
                ids.append(Value(u->id));
        }
    }
    return ids;
}

const std::optional<Process> &readProcess(const ProcessFormulaBloc &bloc)
{
    // Takes the engine instead of a state, so it reads whichever state is current at the time of
    // the call.
    return bloc.state().process;
}

std::optional<Metric> getMetricByType(const MetricsById &elements, const QString &type)
{
    std::optional<Metric> found;
    for (const Metric &m : elements) {
        // The loop runs on after a match so that a later element replaces an earlier one;
        // returning here would give the first instead.
        if (m.dataType == type)
            found = m;
    }
    return found;
}

bool selectIsValidity(const ProcessFormulaState &state, const std::optional<ProcessStep> &step)
{
    // Valid is the default: no step, no validity record at all, or no entry for this step all give
    // true. The step is the one passed in, which need not be the shown one.
    if (!step || !state.validity)
        return true;
    const auto it = state.validity->constFind(step->id);
    if (it == state.validity->cend())
        return true;
    // One false is enough: flags true, false, true give false, and an empty set of flags gives
    // true.
    for (bool valid : *it) {
        if (!valid)
            return false;
    }
    return true;
}

} // namespace tarvik
