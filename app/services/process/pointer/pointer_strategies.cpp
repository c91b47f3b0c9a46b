/*
 * Reads the value behind a pointer element and turns a new value into actions that write it. The
 * getter is chosen by the type of the pointer's direct target, the updater by the type of the
 * element itself. Updaters write nothing: they return actions, which ActionRunner applies to a
 * copy of the process whose id they carry. Nested calls share a trail of (process, element) pairs,
 * so loops end even when they cross into a parent process. Scopes on the read side and wrapper
 * actions on the write side place values under a tab.
 */
#include "services/process/pointer/pointer_strategies.h"

#include "core/log.h"
#include "models/equipment/equipment.h"
#include "services/process/pointer/control_box_utils.h"

namespace tarvik {

namespace {

// Change marks live in the same value map as the values: element 5 in tab 12 is stamped at
// modified, 12, 5. isCloned and MarkModifiedAction must build the same path, or a changed copy
// would go on showing its target's value.
const QString kModified = QStringLiteral("modified");

DataPath idPath(qint64 id)
{
    return DataPath{pathKey(id)};
}

} // namespace

// ---- pointer ----

bool Pointer::isCopy() const
{
    return m_control.config && m_control.config->copie.value_or(false);
}

bool Pointer::isCloned() const
{
    // The stamp alone does not decide, since updaters also stamp pointers that are not copies, and
    // those must keep reading their target.
    return isCopy()
            && !DataUtils::get(m_process->rawData,
                               DataPath{kModified} + scopes + idPath(m_control.id))
                        .isNull();
}

Value Pointer::ownValue() const
{
    return DataUtils::get(m_process->rawData, scopes + idPath(m_control.id));
}

// ---- getters ----

std::unique_ptr<GetterStrategy> CommonGetterStrategy::copy() const
{
    return std::make_unique<CommonGetterStrategy>(processRef(), control());
}

Value CommonGetterStrategy::value(PointerTrail &) const
{
    if (isCloned())
        return ownValue();
    const std::optional<Metric> target = PointerUtils::getTarget(process(), control());
    if (!target)
        return {};
    // The target is found in this process's references, but its value may be held by the parent;
    // the pointer's scopes are applied to the path there too.
    const Process holder = PointerUtils::getTargetProcess(process(), control());
    return DataUtils::get(holder.rawData, scopes + idPath(target->id));
}

std::unique_ptr<GetterStrategy> StaticGetterStrategy::copy() const
{
    return std::make_unique<StaticGetterStrategy>(processRef(), control());
}

Value StaticGetterStrategy::value(PointerTrail &) const
{
    // For the target types that select this getter, the value is read under the pointer's own id
    // and the target is not consulted.
    return ownValue();
}

std::unique_ptr<GetterStrategy> PointerToPointerGetterStrategy::copy() const
{
    return std::make_unique<PointerToPointerGetterStrategy>(processRef(), control());
}

Value PointerToPointerGetterStrategy::value(PointerTrail &trail) const
{
    // The process id is part of the pair because a hop can move to the parent, where the same
    // element id is a different stop.
    const std::pair<qint64, qint64> here{process().id, control().id};
    if (trail.contains(here)) {
        qCWarning(lcData).nospace() << "process " << process().id << ": pointer element "
                                    << control().id << " is read again through its own chain; "
                                    << "read as having no value";
        return {};
    }
    trail.insert(here);
    if (isCloned())
        return ownValue();
    const std::optional<Metric> target = PointerUtils::getTarget(process(), control());
    if (!target)
        return {};
    auto holder
            = std::make_shared<const Process>(PointerUtils::getTargetProcess(process(), control()));
    // The new getter starts with empty scopes, so values past this hop are read at the top level.
    // It looks up its own target in the holder's references, and only the trail is carried over.
    return GetterStrategyFactory::create(std::move(holder), *target)->value(trail);
}

std::unique_ptr<GetterStrategy> GetterStrategyFactory::create(const Process &process,
                                                              const Metric &control)
{
    return create(std::make_shared<const Process>(process), control);
}

std::unique_ptr<GetterStrategy>
GetterStrategyFactory::create(std::shared_ptr<const Process> process, const Metric &control)
{
    const std::optional<Metric> target = PointerUtils::getTarget(*process, control);
    // A missing target gives an empty type and so the common getter, which returns the pointer's
    // own value if it is a changed copy and null otherwise.
    const QString type = target ? target->dataType.value_or(QString()) : QString();
    if (type == u"validate_by" || type == u"step_pdf" || type == u"workflow_created"
        || type == u"workflow_number")
        return std::make_unique<StaticGetterStrategy>(std::move(process), control);
    if (type == u"pointer_field")
        return std::make_unique<PointerToPointerGetterStrategy>(std::move(process), control);
    return std::make_unique<CommonGetterStrategy>(std::move(process), control);
}

Value StepMultiGetter::getValue()
{
    const std::optional<Metric> target
            = PointerUtils::getTarget(m_strategy->process(), m_strategy->control());
    if (!target)
        return {};
    // The tab's scopes apply when the target shares the pointer's step, or when the copy was
    // changed in this tab. In tab 12, pointer 5 to target 7 reads 12, 7 in the same step, 12, 5
    // once cloned, and 7 alone when the target sits in another step.
    if (ControlBoxUtils::isSameStep(m_strategy->process(), *target, m_strategy->control())
        || isCloned())
        m_strategy->scopes = scopes;
    return m_strategy->getValue();
}

bool StepMultiGetter::isCloned() const
{
    // Tested on a copy, because setting the scopes on the strategy itself would leave them there
    // when getValue decides to read outside the tab.
    std::unique_ptr<GetterStrategy> c = m_strategy->copy();
    c->scopes = scopes;
    return c->isCloned();
}

// ---- actions ----

void SetAction::execute(ValueMap &data, const ActionContext &context) const
{
    DataUtils::set(data, context.path + m_path, m_value);
}

void MarkModifiedAction::execute(ValueMap &data, const ActionContext &context) const
{
    const Clock &clock = context.clock ? *context.clock : systemClock();
    DataUtils::set(data, DataPath{kModified} + context.path + m_path, clock.nowMs());
}

void StepMultiAction::execute(ValueMap &data, const ActionContext &context) const
{
    // The tab's path is added to the context and not to the inner action, so the inner action can
    // still be wrapped or its path dropped.
    m_action->execute(data, context.copyWith(context.path + m_path));
}

void GlobalAction::execute(ValueMap &data, const ActionContext &context) const
{
    // Drops the path built by the wrappers around it and keeps the clock. A StepMultiAction
    // outside it thus has no effect on where it writes, which keeps a target of another step at
    // the top level.
    m_action->execute(data, context.copyWith({}));
}

Process ActionRunner::runOnTheProcess(const ActionList &actions, const Process &process,
                                      const Clock &clock)
{
    Process out = process;
    const ActionContext context{{}, &clock};
    for (const std::shared_ptr<const Action> &action : actions) {
        // Matched by id, so the action may hold an older snapshot of the process; the write goes
        // to the copy made here. Where two actions set the same path, the later one wins.
        if (action->getProcess().id == process.id)
            action->execute(out.rawData, context);
    }
    return out;
}

Process ActionRunner::runOnTheProcess(const ActionList &actions, const Process &process)
{
    return runOnTheProcess(actions, process, systemClock());
}

QList<Process> ActionRunner::runOnProcesses(const ActionList &actions,
                                            const QList<Process> &processes, const Clock &clock)
{
    QList<Process> out;
    out.reserve(processes.size());
    // One change can produce actions for a process and its parent. The parent's writes take effect
    // only if the parent is in this list as well.
    for (const Process &p : processes)
        out.append(runOnTheProcess(actions, p, clock));
    return out;
}

QList<Process> ActionRunner::runOnProcesses(const ActionList &actions,
                                            const QList<Process> &processes)
{
    return runOnProcesses(actions, processes, systemClock());
}

// ---- updaters ----

ActionList CommonUpdaterStrategy::updateActions(const Value &value, PointerTrail &) const
{
    return {std::make_shared<MarkModifiedAction>(processRef(), idPath(control().id)),
            std::make_shared<SetAction>(processRef(), idPath(control().id), value)};
}

ActionList EquipmentUpdaterStrategy::updateActions(const Value &value, PointerTrail &) const
{
    ActionList out{std::make_shared<MarkModifiedAction>(processRef(), idPath(control().id))};
    if (value.isList())
        return out;
    const Equipment *equipment = value.record<Equipment>();
    if (!equipment) {
        // No rule names another shape: the value is written as it came.
        out.append(std::make_shared<SetAction>(processRef(), idPath(control().id), value));
        return out;
    }
    // Stays null when the equipment has no current status, and that null is what the state
    // elements are given in place of the previous equipment's status.
    Value status;
    if (equipment->general && equipment->general->currentStatus)
        status = equipment->general->currentStatus->id;
    for (const Metric &m : ControlBoxUtils::getControls(process())) {
        if (m.dataType == u"etat_picker")
            out.append(std::make_shared<SetAction>(processRef(), idPath(m.id), status));
    }
    // The id is stored and not the record: ProcessDataService::getGlobalEquipment accepts only an
    // integer here.
    out.append(std::make_shared<SetAction>(processRef(), idPath(control().id), equipment->id));
    return out;
}

ActionList CloneUpdaterStrategy::updateActions(const Value &value, PointerTrail &trail) const
{
    ActionList out{std::make_shared<MarkModifiedAction>(processRef(), idPath(control().id))};
    const std::pair<qint64, qint64> here{process().id, control().id};
    if (trail.contains(here)) {
        qCWarning(lcData).nospace() << "process " << process().id << ": pointer element "
                                    << control().id << " is written again through its own chain; "
                                    << "the write through stops here";
        return out;
    }
    trail.insert(here);
    const std::optional<Metric> resolved = ControlBoxUtils::parsePointer(control(), process());
    if (!resolved)
        return out;
    // The resolved element has the pointer's id and the type at the end of the chain, so this
    // stores the pointer's own value by that type's rules. A pointer to an equipment picker
    // therefore also sets the state elements.
    out.append(UpdaterFactory::create(processRef(), *resolved)->updateActions(value, trail));
    // A copy keeps the change to itself; other pointers go on to write through to their target.
    if (isCopy())
        return out;
    const std::optional<Metric> target = PointerUtils::getTarget(process(), control());
    if (!target)
        return out;
    auto holder
            = std::make_shared<const Process>(PointerUtils::getTargetProcess(process(), control()));
    const bool sameStep = ControlBoxUtils::isSameStep(process(), *target, control());
    // The list is returned by value and outlives the temporary updater, so its actions can be
    // moved out. Those for a target in the same step stay relative and follow the tab; the others
    // are pinned to the top level, matching where StepMultiGetter reads them.
    for (std::shared_ptr<const Action> &a :
         UpdaterFactory::create(std::move(holder), *target)->updateActions(value, trail)) {
        if (sameStep)
            out.append(std::move(a));
        else
            out.append(std::make_shared<GlobalAction>(std::move(a)));
    }
    return out;
}

std::unique_ptr<UpdaterStrategy> UpdaterFactory::create(const Process &process,
                                                        const Metric &control)
{
    return create(std::make_shared<const Process>(process), control);
}

std::unique_ptr<UpdaterStrategy> UpdaterFactory::create(std::shared_ptr<const Process> process,
                                                        const Metric &control)
{
    if (control.dataType == u"pointer_field")
        return std::make_unique<CloneUpdaterStrategy>(std::move(process), control);
    if (control.dataType == u"equipment_picker")
        return std::make_unique<EquipmentUpdaterStrategy>(std::move(process), control);
    return std::make_unique<CommonUpdaterStrategy>(std::move(process), control);
}

ActionList InStepMultiUpdater::getUpdateActions(const Value &value) const
{
    // Without a target there are no actions at all, not even the change mark that the strategy
    // alone would return.
    if (!PointerUtils::getTarget(m_strategy->process(), m_strategy->control()))
        return {};
    ActionList out;
    for (std::shared_ptr<const Action> &a : m_strategy->getUpdateActions(value))
        out.append(std::make_shared<StepMultiAction>(std::move(a), scope));
    return out;
}

} // namespace tarvik
