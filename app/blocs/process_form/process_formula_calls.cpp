#include "blocs/process_form/process_formula_calls.h"

#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_routines.h"
#include "blocs/shell/shell_steps.h"
#include "config/api_client.h"
#include "core/registry.h"
#include "core/watch.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_queues.h"
#include "services/offline/process_signature_service.h"

namespace tarvik {

namespace {

// The routine pictures and the equipment states pointed in routines, kept on the device.
void addRoutineQueues(Registry &r, offline::OfflineReplay &replay)
{
    ProcessGammeTypeService::addImageQueue(replay, r.get<ApiClient>());
    // The engine shows the equipment again when it is there; the stored copy is right anyway.
    addEquipmentStateQueue(replay, r.get<ApiClient>(), [&r](const QList<qint64> &equipmentIds) {
        if (ProcessFormulaBloc *engine = r.peek<ProcessFormulaBloc>())
            engine->add(ProcessGammeEquipmentShownEvent{equipmentIds});
    });
}

} // namespace

void registerProcessEngineSteps(ShellSteps &steps)
{
    using Call = void (ProcessEngineCalls::*)();
    const auto add = [](StepList<Registry &> &list, const char *name, int order, Call call) {
        list.add({QString::fromLatin1(name), order, [call](Registry &r) {
                      (r.get<ProcessEngineCalls>().*call)();
                  }});
    };
    steps.queues.add({QStringLiteral("Engine.processQueues"), offline::kCreationOrder,
                      [](Registry &r, offline::OfflineReplay &replay) {
                          offline::addProcessQueues(replay, r.get<ApiClient>());
                          addRoutineQueues(r, replay);
                      }});
    add(steps.afterProcessSync, "Engine.riskBulkCreate", 10, &ProcessEngineCalls::riskBulkCreate);
    add(steps.afterProcessSync, "Engine.syncSignatures", 30, &ProcessEngineCalls::syncSignatures);
    add(steps.afterProcessSync, "Engine.syncStepValidSignatures", 40,
        &ProcessEngineCalls::syncStepValidSignatures);
    add(steps.afterProcessSync, "Engine.syncUploadFiles", 50, &ProcessEngineCalls::syncUploadFiles);
}

ProcessFormulaCalls::ProcessFormulaCalls(ProcessFormulaBloc &engine) : m_engine(engine)
{
    // Heard before the shell's own listeners, which are connected later.
    m_replayEnd = watch(
            m_engine, &m_engine, [](const ProcessFormulaState &s) { return s.status; },
            [this](StatusEnum, StatusEnum now) {
                if (now == StatusEnum::synced || now == StatusEnum::syncError)
                    m_replaying = false;
            });
}

ProcessFormulaCalls::~ProcessFormulaCalls()
{
    QObject::disconnect(m_replayEnd);
}

void ProcessFormulaCalls::sync()
{
    m_replaying = true;
    m_engine.add(ProcessSyncEvent{});
}

void ProcessFormulaCalls::riskBulkCreate()
{
    m_engine.add(ProcessRiskBulkCreateEvent{});
}

void ProcessFormulaCalls::syncSignatures()
{
    m_engine.add(ProcessSignatureSyncEvent{});
}

void ProcessFormulaCalls::syncStepValidSignatures()
{
    m_engine.add(ProcessValidSignatureSyncEvent{});
}

void ProcessFormulaCalls::syncUploadFiles()
{
    m_engine.add(ProcessFileSyncEvent{});
}

StatusEnum ProcessFormulaCalls::status() const
{
    return m_engine.state().status;
}

Subscription ProcessFormulaCalls::onStatusChanged(std::function<void()> listener)
{
    // The engine publishes for every change of its form; the shell hears only the status.
    const QMetaObject::Connection connection = watch(
            m_engine, &m_engine, [](const ProcessFormulaState &s) { return s.status; },
            [listener = std::move(listener)](StatusEnum, StatusEnum) { listener(); });
    return Subscription([connection] { QObject::disconnect(connection); });
}

} // namespace tarvik
