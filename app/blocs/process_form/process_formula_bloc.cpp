#include "blocs/process_form/process_formula_bloc.h"

#include "core/clock.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/timers.h"

namespace tarvik {

qint64 ProcessModelBloc::getStepIndex(const QList<ProcessDetail> &steps)
{
    qint64 lastValid = -1;
    for (qsizetype i = steps.size() - 1; i >= 0; --i) {
        if (steps.at(i).isValid.value_or(false)) {
            lastValid = i;
            break;
        }
    }
    return lastValid < steps.size() - 1 ? lastValid + 1 : lastValid;
}

ProcessFormulaBloc::ProcessFormulaBloc(EquipmentRepository &equipmentRepository,
                                       FichierRepository &fichierRepository,
                                       ProcessRepository &processRepository,
                                       ProcessFormulaServices services)
    : m_equipmentRepository(equipmentRepository), m_fichierRepository(fichierRepository),
      m_processRepository(processRepository), m_services(services)
{
    registerLoadHandlers();
    registerValueHandlers();
    registerSaveHandlers();
    registerLogHandlers();
    registerRealtimeHandlers();
    registerChildHandlers();
    registerRiskHandlers();
    registerFileHandlers();
    registerStepHandlers();
    registerSignHandlers();
    registerSyncHandlers();
}

Navigator *ProcessFormulaBloc::navigator() const
{
    return m_services.navigator ? m_services.navigator : rootNavigator();
}

Notify *ProcessFormulaBloc::notify() const
{
    return m_services.notify ? m_services.notify : rootNotify();
}

const Clock &ProcessFormulaBloc::clock() const
{
    static const SystemClock systemClock;
    return m_services.clock ? *m_services.clock : systemClock;
}

bool ProcessFormulaBloc::showsProcess(std::optional<qint64> processId) const
{
    const std::optional<Process> &open = state().process;
    return open ? processId == open->id : !processId;
}

Timers &ProcessFormulaBloc::timers() const
{
    static EventLoopTimers eventLoopTimers;
    return m_services.timers ? *m_services.timers : eventLoopTimers;
}

QCoro::Task<void> ProcessFormulaBloc::onResetProcess(const ProcessResetEvent &)
{
    flushPendingSaves();
    emitState(ProcessFormulaState{});
    co_return;
}

} // namespace tarvik
