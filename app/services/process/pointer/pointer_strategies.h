#pragma once

// Reading a pointer element's value and turning a change of it into write actions on value maps.
// Strategies, getters, updaters and actions are made for one read or one change.

#include "core/clock.h"
#include "core/value.h"
#include "models/process/metric.h"
#include "models/process/process.h"
#include "services/process/data_utils.h"

#include <QList>
#include <QSet>

#include <memory>
#include <utility>

namespace tarvik {

// The base of the getter and updater strategies: a pointer element of a process, and the scopes
// (the keys of the tab being edited) under which its values nest.
class Pointer
{
public:
    Pointer(std::shared_ptr<const Process> process, Metric control)
        : m_process(std::move(process)), m_control(std::move(control))
    { }
    virtual ~Pointer() = default;

    const Process &process() const { return *m_process; }
    const std::shared_ptr<const Process> &processRef() const { return m_process; }
    const Metric &control() const { return m_control; }

    bool isCopy() const;
    // A copy that has been changed since: it shows its own value from then on.
    bool isCloned() const;

    DataPath scopes;

protected:
    // The process's value at the scopes followed by the element's id.
    Value ownValue() const;

private:
    std::shared_ptr<const Process> m_process;
    Metric m_control;
};

// The (process, element) pairs a read has passed through, so a cycle of pointers ends.
using PointerTrail = QSet<std::pair<qint64, qint64>>;

class GetterStrategy : public Pointer
{
public:
    using Pointer::Pointer;
    Value getValue() const
    {
        PointerTrail trail;
        return value(trail);
    }
    virtual std::unique_ptr<GetterStrategy> copy() const = 0;
    virtual Value value(PointerTrail &trail) const = 0;
};

class CommonGetterStrategy final : public GetterStrategy
{
public:
    using GetterStrategy::GetterStrategy;
    std::unique_ptr<GetterStrategy> copy() const override;
    Value value(PointerTrail &trail) const override;
};

class StaticGetterStrategy final : public GetterStrategy
{
public:
    using GetterStrategy::GetterStrategy;
    std::unique_ptr<GetterStrategy> copy() const override;
    Value value(PointerTrail &trail) const override;
};

class PointerToPointerGetterStrategy final : public GetterStrategy
{
public:
    using GetterStrategy::GetterStrategy;
    std::unique_ptr<GetterStrategy> copy() const override;
    Value value(PointerTrail &trail) const override;
};

class GetterStrategyFactory
{
public:
    static std::unique_ptr<GetterStrategy> create(const Process &process, const Metric &control);
    static std::unique_ptr<GetterStrategy> create(std::shared_ptr<const Process> process,
                                                  const Metric &control);
};

// A getter in a tab of a multi-tab step.
class StepMultiGetter
{
public:
    StepMultiGetter(DataPath scopes, std::unique_ptr<GetterStrategy> strategy)
        : scopes(std::move(scopes)), m_strategy(std::move(strategy))
    { }
    // Leaves the tab's scopes in the strategy when it reads them.
    Value getValue();
    bool isCloned() const;

    DataPath scopes;

private:
    std::unique_ptr<GetterStrategy> m_strategy;
};

// ---- actions ----

struct ActionContext
{
    DataPath path;
    const Clock *clock = nullptr;

    ActionContext copyWith(DataPath p) const { return ActionContext{std::move(p), clock}; }
};

class Action
{
public:
    virtual ~Action() = default;
    virtual void execute(ValueMap &data, const ActionContext &context) const = 0;
    virtual const Process &getProcess() const = 0;
};

using ActionList = QList<std::shared_ptr<const Action>>;

class SetAction final : public Action
{
public:
    SetAction(std::shared_ptr<const Process> process, DataPath path, Value value)
        : m_process(std::move(process)), m_path(std::move(path)), m_value(std::move(value))
    { }
    void execute(ValueMap &data, const ActionContext &context) const override;
    const Process &getProcess() const override { return *m_process; }
    const DataPath &path() const { return m_path; }
    const Value &value() const { return m_value; }

private:
    std::shared_ptr<const Process> m_process;
    DataPath m_path;
    Value m_value;
};

// Stamps the path under "modified" with the current time in milliseconds.
class MarkModifiedAction final : public Action
{
public:
    MarkModifiedAction(std::shared_ptr<const Process> process, DataPath path)
        : m_process(std::move(process)), m_path(std::move(path))
    { }
    void execute(ValueMap &data, const ActionContext &context) const override;
    const Process &getProcess() const override { return *m_process; }
    const DataPath &path() const { return m_path; }

private:
    std::shared_ptr<const Process> m_process;
    DataPath m_path;
};

// Runs its action under the tab's path.
class StepMultiAction final : public Action
{
public:
    StepMultiAction(std::shared_ptr<const Action> action, DataPath path)
        : m_action(std::move(action)), m_path(std::move(path))
    { }
    void execute(ValueMap &data, const ActionContext &context) const override;
    const Process &getProcess() const override { return m_action->getProcess(); }
    const Action &inner() const { return *m_action; }

private:
    std::shared_ptr<const Action> m_action;
    DataPath m_path;
};

// Runs its action outside any tab.
class GlobalAction final : public Action
{
public:
    explicit GlobalAction(std::shared_ptr<const Action> action) : m_action(std::move(action)) { }
    void execute(ValueMap &data, const ActionContext &context) const override;
    const Process &getProcess() const override { return m_action->getProcess(); }
    const Action &inner() const { return *m_action; }

private:
    std::shared_ptr<const Action> m_action;
};

class ActionRunner
{
public:
    // A copy of the process whose value map has the actions of this process applied in order;
    // actions of other processes are skipped.
    static Process runOnTheProcess(const ActionList &actions, const Process &process,
                                   const Clock &clock);
    static Process runOnTheProcess(const ActionList &actions, const Process &process);
    static QList<Process> runOnProcesses(const ActionList &actions, const QList<Process> &processes,
                                         const Clock &clock);
    static QList<Process> runOnProcesses(const ActionList &actions,
                                         const QList<Process> &processes);
};

// ---- updaters ----

class UpdaterStrategy : public Pointer
{
public:
    using Pointer::Pointer;
    ActionList getUpdateActions(const Value &value) const
    {
        PointerTrail trail;
        return updateActions(value, trail);
    }
    virtual ActionList updateActions(const Value &value, PointerTrail &trail) const = 0;
};

class CommonUpdaterStrategy final : public UpdaterStrategy
{
public:
    using UpdaterStrategy::UpdaterStrategy;
    ActionList updateActions(const Value &value, PointerTrail &trail) const override;
};

// The value is the chosen Equipment record of a single choice, or a list of ids.
class EquipmentUpdaterStrategy final : public UpdaterStrategy
{
public:
    using UpdaterStrategy::UpdaterStrategy;
    ActionList updateActions(const Value &value, PointerTrail &trail) const override;
};

// Pointers of parent processes can lead back to a pointer already written: the write through
// stops there.
class CloneUpdaterStrategy final : public UpdaterStrategy
{
public:
    using UpdaterStrategy::UpdaterStrategy;
    ActionList updateActions(const Value &value, PointerTrail &trail) const override;
};

class UpdaterFactory
{
public:
    static std::unique_ptr<UpdaterStrategy> create(const Process &process, const Metric &control);
    static std::unique_ptr<UpdaterStrategy> create(std::shared_ptr<const Process> process,
                                                   const Metric &control);
};

// An updater in a tab of a multi-tab step.
class InStepMultiUpdater
{
public:
    InStepMultiUpdater(DataPath scope, std::unique_ptr<UpdaterStrategy> strategy)
        : scope(std::move(scope)), m_strategy(std::move(strategy))
    { }
    ActionList getUpdateActions(const Value &value) const;

    DataPath scope;

private:
    std::unique_ptr<UpdaterStrategy> m_strategy;
};

} // namespace tarvik
