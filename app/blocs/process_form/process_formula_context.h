#pragma once

// What an area of the process form engine sees of it: the one form state (read it, publish a
// change), the engine's events (add one, handle one) and the services the areas reach. Each area
// (files, risks, signatures, ...) is a class of its own over this interface, so a new area adds
// its own files instead of editing the engine.

#include "blocs/process_form/process_form_boxes.h"
#include "blocs/process_form/process_formula_state.h"
#include "core/state_holder.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>

class QObject;

namespace tarvik {

class Clock;
class EquipmentRepository;
class FichierRepository;
class Navigator;
class Notify;
class ProcessReplayService;
class ProcessRepository;
class Timers;

class ProcessFormContext
{
public:
    virtual ~ProcessFormContext() = default;

    // ---- the state ----
    virtual const ProcessFormulaState &state() const = 0;
    // Publishes `next` unless it equals the current state.
    virtual void publish(ProcessFormulaState next) = 0;
    // Whether the form shows that process now; none asks whether no process is open. An answer
    // that comes after the form moved on belongs to the process it was asked for, not the shown
    // one.
    bool showsProcess(std::optional<qint64> processId) const
    {
        const std::optional<Process> &open = state().process;
        return open ? processId == open->id : !processId;
    }

    // ---- events ----
    // Starts the engine's handler of the event, as ProcessFormulaBloc::add does.
    template<class Event>
    void add(Event event)
    {
        post(typeid(Event), std::make_shared<const Event>(std::move(event)));
    }
    // Makes `handler` of `area` the engine's handler of the event type. The area must live as
    // long as the engine.
    template<class Event, class Area>
    void handle(Area &area, QCoro::Task<void> (Area::*handler)(const Event &),
                Processing processing = Processing::Concurrent)
    {
        Area *self = &area;
        accept(
                typeid(Event),
                [self, handler](const void *event) {
                    return (self->*handler)(*static_cast<const Event *>(event));
                },
                processing);
    }
    // The engine as a QObject: a guard for callbacks that may come after it is gone.
    virtual QObject &holder() = 0;

    // ---- services ----
    virtual EquipmentRepository &equipmentRepository() = 0;
    virtual FichierRepository &fichierRepository() = 0;
    virtual ProcessRepository &processRepository() = 0;
    virtual Navigator &navigator() = 0;
    virtual Notify &notify() = 0;
    virtual const ProcessFormBoxes &boxes() const = 0;
    virtual const Clock &clock() const = 0;
    virtual Timers &timers() = 0;
    virtual ProcessReplayService &replays() = 0;

protected:
    using ErasedHandler = std::function<QCoro::Task<void>(const void *event)>;

    virtual void post(const std::type_info &type, std::shared_ptr<const void> event) = 0;
    virtual void accept(const std::type_info &type, ErasedHandler handler, Processing processing)
            = 0;
};

// The base of an area: the context's calls under the names the engine's own code uses.
class ProcessFormArea
{
public:
    ProcessFormArea(const ProcessFormArea &) = delete;
    ProcessFormArea &operator=(const ProcessFormArea &) = delete;

protected:
    explicit ProcessFormArea(ProcessFormContext &form) : m_form(form) { }
    ~ProcessFormArea() = default;

    const ProcessFormulaState &state() const { return m_form.state(); }
    void emitState(ProcessFormulaState next) { m_form.publish(std::move(next)); }
    bool showsProcess(std::optional<qint64> processId) const
    {
        return m_form.showsProcess(processId);
    }
    template<class Event>
    void add(Event event)
    {
        m_form.add(std::move(event));
    }
    template<class Event, class Area>
    void on(QCoro::Task<void> (Area::*handler)(const Event &),
            Processing processing = Processing::Concurrent)
    {
        m_form.handle(static_cast<Area &>(*this), handler, processing);
    }

    EquipmentRepository &equipmentRepository() { return m_form.equipmentRepository(); }
    FichierRepository &fichierRepository() { return m_form.fichierRepository(); }
    ProcessRepository &processRepository() { return m_form.processRepository(); }
    Navigator &navigator() { return m_form.navigator(); }
    Notify &notify() { return m_form.notify(); }
    const ProcessFormBoxes &boxes() const { return m_form.boxes(); }
    const Clock &clock() const { return m_form.clock(); }
    Timers &timers() { return m_form.timers(); }

    ProcessFormContext &m_form;
};

} // namespace tarvik
