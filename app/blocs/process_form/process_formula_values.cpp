#include "blocs/process_form/process_formula_bloc.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/timers.h"
#include "models/equipment/equipment.h"
#include "repositories/equipment_repository.h"

#include <QPointer>

#include <algorithm>
#include <limits>
#include <utility>

namespace tarvik {

namespace {

constexpr int kImmediateSaveDelayMs = 500;

QString idText(qint64 id)
{
    return QString::number(id);
}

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
    mapEntry(map, QStringLiteral("modified")).insert(MapKey(idText(elementId)), Value(nowMs));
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
        topLevel.insert(MapKey(idText(status->id)), statusId);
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

void ProcessFormulaBloc::registerValueHandlers()
{
    on<ProcessValueChangeEvent>(&ProcessFormulaBloc::onChangeValue);
    on<ProcessValidityChangeEvent>(&ProcessFormulaBloc::onValidityChange);
    on<ProcessValidityResetEvent>(&ProcessFormulaBloc::onValidityReset);
    on<ProcessErrorClearEvent>(&ProcessFormulaBloc::onErrorClear);
}

QCoro::Task<void> ProcessFormulaBloc::onChangeValue(const ProcessValueChangeEvent &event)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));

    const ProcessFormulaState &s = state();
    const qint64 id = event.elementId;
    const QString key = idText(id);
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
        const QString containerKey = idText(container->id);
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
    m_lastChange.insert(id, ++m_changeSerial);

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
        scheduleSave(state().process->id, id);
}

bool ProcessFormulaBloc::isForceUpdate(qint64 elementId) const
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

QMap<qint64, QList<Metric>> ProcessFormulaBloc::getChangeStepMetrics(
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
        const bool visible = displayedFor(values.value(MapKey(idText(target.toInt()))),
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

void ProcessFormulaBloc::updateEquipmentStatus(const ValueMap &values, qint64 statusId)
{
    const Metric *picker = firstTopLevelOfType(state().metrics, u"equipment_picker");
    if (!picker)
        return;
    const Value *equipment = values.find(MapKey(idText(picker->id)));
    if (!equipment)
        return;
    // Its outcome does not touch the form; a failure is only logged.
    startDetached(
            [](EquipmentRepository &repository, ValueMap change) -> QCoro::Task<void> {
                co_await repository.updateEquipmentStatus(std::move(change));
            }(equipmentRepository(), ValueMap{{"equipmentId", *equipment}, {"statusId", statusId}}),
            "equipment status update");
}

void ProcessFormulaBloc::scheduleSave(qint64 processId, qint64 elementId)
{
    const quint64 id = ++m_nextPendingSave;
    m_pendingSaves.append(PendingSave{id, processId, elementId});
    QPointer<ProcessFormulaBloc> self(this);
    timers().singleShot(kImmediateSaveDelayMs, [self, id] {
        if (!self)
            return;
        const auto it = std::find_if(self->m_pendingSaves.cbegin(), self->m_pendingSaves.cend(),
                                     [id](const PendingSave &p) { return p.id == id; });
        // Sent already, when the form left the process.
        if (it == self->m_pendingSaves.cend())
            return;
        const PendingSave pending = *it;
        self->m_pendingSaves.erase(it);
        const std::optional<Process> &open = self->state().process;
        if (!open || open->id != pending.processId) {
            qCWarning(lcCore) << "Dropped the delayed save of process" << pending.processId
                              << ": the form shows another one";
            return;
        }
        self->add(ProcessUpdateEvent{true, pending.elementId});
    });
}

void ProcessFormulaBloc::flushPendingSaves()
{
    const QList<PendingSave> pending = std::exchange(m_pendingSaves, {});
    m_lastChange.clear();
    const std::optional<Process> &open = state().process;
    QList<qint64> elements;
    for (const PendingSave &p : pending) {
        if (!open || open->id != p.processId) {
            qCWarning(lcCore) << "Dropped the delayed save of process" << p.processId
                              << ": the form shows another one";
            continue;
        }
        if (!elements.contains(p.elementId))
            elements.append(p.elementId);
    }
    // Each save builds its body from the state as it is now, before the form moves on.
    for (qint64 element : elements)
        add(ProcessUpdateEvent{true, element});
}

QCoro::Task<void> ProcessFormulaBloc::onValidityChange(const ProcessValidityChangeEvent &event)
{
    StepValidity validity = state().validity.value_or(StepValidity());
    QMap<qint64, bool> inner = validity.value(event.step.id);
    inner.insert(event.elementId, event.validity);
    validity.insert(event.step.id, inner);
    emitState(state().copyWith({.validity = validity}));
    co_return;
}

QCoro::Task<void> ProcessFormulaBloc::onValidityReset(const ProcessValidityResetEvent &)
{
    emitState(state().copyWith({.validity = StepValidity()}));
    co_return;
}

QCoro::Task<void> ProcessFormulaBloc::onErrorClear(const ProcessErrorClearEvent &)
{
    ProcessFormulaState s = state();
    s.errors.reset();
    emitState(std::move(s));
    co_return;
}

} // namespace tarvik
