#include "blocs/process_form/process_formula_values.h"

#include "blocs/process_form/process_formula_save.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "models/equipment/equipment.h"
#include "repositories/equipment_repository.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tarvik {

namespace {

const Metric *firstTopLevelOfType(const QList<Metric> &metrics, QStringView dataType)
{
    for (const Metric &m : metrics) {
        if (m.dataType && *m.dataType == dataType)
            return &m;
    }
    return nullptr;
}

const ProcessStep *modelStep(const std::optional<Process> &process, qint64 stepId)
{
    if (!process)
        return nullptr;
    for (const ProcessStep &s : process->processSteps) {
        if (s.id == stepId)
            return &s;
    }
    return nullptr;
}

// A nested entry of the value map, made a map when it is anything else.
ValueMap &mapEntry(ValueMap &map, const QString &key)
{
    return map[MapKey(key)].map();
}

void stamp(ValueMap &map, qint64 elementId, qint64 nowMs)
{
    mapEntry(map, QStringLiteral("modified"))
            .insert(MapKey(QString::number(elementId)), Value(nowMs));
}

// A single equipment picked: the value becomes its id, and the step's status picker (when
// there is one) its current status.
void applyEquipmentChoice(Value &value, ValueMap &topLevel, const Metric *element,
                          const QString &dataType, const QList<Metric> &stepMetrics)
{
    if (!element || dataType != u"equipment_picker")
        return;
    if (element->config && element->config->multiple.value_or(false))
        return;
    const Equipment *equipment = value.record<Equipment>();
    if (!equipment)
        return;
    if (const Metric *status = firstTopLevelOfType(stepMetrics, u"etat_picker")) {
        Value statusId;
        if (equipment->general && equipment->general->currentStatus)
            statusId = Value(equipment->general->currentStatus->id);
        topLevel.insert(MapKey(QString::number(status->id)), statusId);
    }
    value = Value(equipment->id);
}

// The position before the first item with a greater `idx`; a missing `idx` counts as the
// greatest.
qsizetype findInsertIndexByIdx(const QList<Metric> &list, const Metric &element)
{
    constexpr qint64 none = std::numeric_limits<qint64>::max();
    const qint64 idx = element.idx.value_or(none);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).idx.value_or(none) > idx)
            return i;
    }
    return list.size();
}

bool displayedFor(const Value &value, const ValueList &shownFor)
{
    if (value.isNull())
        return false;
    if (value.isList()) {
        for (const Value &item : value.toList()) {
            if (shownFor.contains(item))
                return true;
        }
        return false;
    }
    return shownFor.contains(value);
}

} // namespace

ProcessFormValues::ProcessFormValues(ProcessFormContext &form, ProcessFormSaves &saves)
    : ProcessFormArea(form), m_saves(saves)
{
    on(&ProcessFormValues::onChangeValue);
    on(&ProcessFormValues::onValidityChange);
    on(&ProcessFormValues::onValidityReset);
    on(&ProcessFormValues::onErrorClear);
}

QCoro::Task<void> ProcessFormValues::onChangeValue(const ProcessValueChangeEvent &event)
{
    // One publication per change: a keystroke publishes the changed form once, never a loading
    // state before it.
    const ProcessFormulaState &s = state();
    const qint64 id = event.elementId;
    const QString key = QString::number(id);
    const Metric *element = s.groupMetrics.find(id);
    // The pointer goes with the state it points into; the flag outlives it.
    const bool inElementMap = element != nullptr;
    const std::optional<QString> dataType
            = event.dataType ? event.dataType : (element ? element->dataType : std::nullopt);
    const QString type = dataType.value_or(QString());
    const qint64 nowMs = clock().nowMs();

    ValueMap values = s.rawData; // nested maps are values: the copy is deep
    Value value = event.value;
    if (!event.tabKey) {
        applyEquipmentChoice(value, values, element, type, s.metrics);
        values.insert(MapKey(key), value);
        stamp(values, id, nowMs);
        if (element && type == u"etat_picker" && value.isInt())
            updateEquipmentStatus(values, value.toInt());
    } else if (const Metric *container = firstTopLevelOfType(s.metrics, u"prestataire_container")) {
        const QString containerKey = QString::number(container->id);
        ValueMap tabValues = mapEntry(mapEntry(values, containerKey), *event.tabKey);
        // The status of a picked equipment goes to the top level, not into the tab.
        applyEquipmentChoice(value, values, element, type, s.metrics);
        tabValues.insert(MapKey(key), value);
        stamp(tabValues, id, nowMs);
        if (element && type == u"etat_picker" && value.isInt())
            updateEquipmentStatus(tabValues, value.toInt());
        mapEntry(mapEntry(values, containerKey), *event.tabKey) = std::move(tabValues);
    }

    QStringList inputTypes = s.inputTypes;
    if (!inputTypes.contains(type))
        inputTypes.append(type);
    QList<qint64> inputIds = s.inputMetriqueIds;
    if (!inputIds.contains(id))
        inputIds.append(id);
    QList<ValueMap> changed = s.changedMetriques;
    const bool known = std::any_of(changed.cbegin(), changed.cend(),
                                   [id](const ValueMap &m) { return m.value("id") == Value(id); });
    if (!known)
        changed.append(
                ValueMap{{"id", Value(id)}, {"dataType", dataType ? Value(*dataType) : Value()}});
    m_saves.noteChange(id);

    QMap<qint64, QList<Metric>> stepMetrics = s.stepMetrics;
    if (s.step)
        stepMetrics = getChangeStepMetrics(
                s.stepMetrics, values, s.process ? s.process->processSteps : QList<ProcessStep>(),
                s.step->id, s.step->ordre);

    std::optional<Process> process;
    if (s.process) {
        Process::Changes withValues;
        withValues.rawData = values;
        process = s.process->copyWith(withValues);
    }
    emitState(s.copyWith({.process = process,
                          .status = StatusEnum::changed,
                          .rawData = values,
                          .stepMetrics = stepMetrics,
                          .inputTypes = inputTypes,
                          .inputMetriqueIds = inputIds,
                          .changedMetriques = changed}));

    if (!isForceUpdate(id))
        co_return;
    if (inElementMap && type == u"affectation_workflow") {
        add(ProcessAssignEvent{id, event.value});
        co_return;
    }
    if (state().process)
        m_saves.scheduleSave(state().process->id, id);
}

bool ProcessFormValues::isForceUpdate(qint64 elementId) const
{
    const ProcessFormulaState &s = state();
    const Metric *element = s.groupMetrics.find(elementId);
    const QString type = element ? element->dataType.value_or(QString()) : QString();
    if (type == u"pointer_field" || type == u"short_text" || type == u"long_text")
        return false;
    if (element) {
        if (type == u"affectation_workflow" || type == u"article_picker")
            return true;
        if (firstTopLevelOfType(s.metrics, u"gamme_de_releves")
            || firstTopLevelOfType(s.metrics, u"equipment_picker"))
            return true;
    }
    if (!s.process)
        return false;
    if (s.step) {
        if (const ProcessStep *shown = modelStep(s.process, s.step->id); shown && shown->metrics) {
            for (const Metric &m : *shown->metrics) {
                if (!m.config || !m.config->affichageCondition)
                    continue;
                const ValueMap &condition = *m.config->affichageCondition;
                const Value &target = condition.value("cible");
                if (!condition.isEmpty() && condition.value("display") == Value(true)
                    && target.isInt() && target.toInt() == elementId)
                    return true;
            }
        }
    }
    for (const ProcessStep &step : s.process->processSteps) {
        const Value &condition = step.config.toMap().value("displayCondition");
        if (!condition.isMap())
            continue;
        const Value &target = condition.toMap().value("id");
        if (target.isInt() && target.toInt() == elementId)
            return true;
    }
    return false;
}

QMap<qint64, QList<Metric>> ProcessFormValues::getChangeStepMetrics(
        const QMap<qint64, QList<Metric>> &stepMetrics, const ValueMap &values,
        const QList<ProcessStep> &processSteps, qint64 stepId, qint64 stepOrder)
{
    const ProcessStep *shown = nullptr;
    for (const ProcessStep &s : processSteps) {
        if (s.id == stepId) {
            shown = &s;
            break;
        }
    }
    if (!shown || !shown->metrics || shown->metrics->isEmpty())
        return stepMetrics;

    QList<Metric> list = stepMetrics.value(stepOrder);
    for (const Metric &m : *shown->metrics) {
        if (!m.config || !m.config->affichageCondition)
            continue;
        const ValueMap &condition = *m.config->affichageCondition;
        const Value &display = condition.value("display");
        if (display.isNull())
            continue;
        // A condition that cannot be read leaves every tree as it was.
        if (!display.isBool())
            return stepMetrics;
        const Value &target = condition.value("cible");
        if (!display.toBool() || !target.isInt())
            continue;
        const Value &shownFor = condition.value("affichees");
        if (!shownFor.isNull() && !shownFor.isList())
            return stepMetrics;
        const bool visible = displayedFor(values.value(MapKey(QString::number(target.toInt()))),
                                          shownFor.isList() ? shownFor.toList() : ValueList());
        const auto present = std::find_if(list.begin(), list.end(),
                                          [&m](const Metric &e) { return e.id == m.id; });
        if (!visible && present != list.end())
            list.erase(present);
        else if (visible && present == list.end())
            list.insert(findInsertIndexByIdx(list, m), m);
    }
    QMap<qint64, QList<Metric>> out = stepMetrics;
    out.insert(stepOrder, list);
    return out;
}

void ProcessFormValues::updateEquipmentStatus(const ValueMap &values, qint64 statusId)
{
    const Metric *picker = firstTopLevelOfType(state().metrics, u"equipment_picker");
    if (!picker)
        return;
    const Value *equipment = values.find(MapKey(QString::number(picker->id)));
    if (!equipment)
        return;
    // Its outcome does not touch the form; a failure is only logged.
    startDetached(
            [](EquipmentRepository &repository, ValueMap change) -> QCoro::Task<void> {
                co_await repository.updateEquipmentStatus(std::move(change));
            }(equipmentRepository(), ValueMap{{"equipmentId", *equipment}, {"statusId", statusId}}),
            "equipment status update");
}

QCoro::Task<void> ProcessFormValues::onValidityChange(const ProcessValidityChangeEvent &event)
{
    StepValidity validity = state().validity.value_or(StepValidity());
    QMap<qint64, bool> inner = validity.value(event.step.id);
    inner.insert(event.elementId, event.validity);
    validity.insert(event.step.id, inner);
    emitState(state().copyWith({.validity = validity}));
    co_return;
}

QCoro::Task<void> ProcessFormValues::onValidityReset(const ProcessValidityResetEvent &)
{
    emitState(state().copyWith({.validity = StepValidity()}));
    co_return;
}

QCoro::Task<void> ProcessFormValues::onErrorClear(const ProcessErrorClearEvent &)
{
    ProcessFormulaState s = state();
    s.errors.reset();
    emitState(std::move(s));
    co_return;
}

} // namespace tarvik
