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
#include "services/offline/queue_replay.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"

namespace tarvik {

namespace {

// The routine pictures and the equipment states pointed in routines, kept on the device.
void addRoutineQueues(Registry &r, offline::OfflineReplay &replay)
{
    ProcessGammeTypeService::addImageQueue(replay, r.get<ApiClient>(), r.get<ProcessBox>());
    // The engine shows the equipment again when it is there; the stored copy is right anyway.
    addEquipmentStateQueue(replay, r.get<ApiClient>(), r.get<EquipmentBox>(), r.get<LogBox>(),
                           [&r](const QList<qint64> &equipmentIds) {
                               if (ProcessFormulaBloc *engine = r.peek<ProcessFormulaBloc>())
                                   engine->add(ProcessGammeEquipmentShownEvent{equipmentIds});
                           });
}

// The form open now, if the engine has been made: made later, or gone, it is found then.
offline::ReplayViewSource openFormView(Registry &registry)
{
    return [&registry] {
        ProcessFormulaBloc *form = registry.peek<ProcessFormulaBloc>();
        return form ? form->replayView() : offline::ReplayView{};
    };
}

} // namespace

void registerProcessEngineSteps(ShellSteps &steps)
{
    steps.queues.add({QStringLiteral("Engine.processQueues"), offline::kCreationOrder,
                      [](Registry &r, offline::OfflineReplay &replay) {
                          offline::addProcessQueues(replay, r.get<ApiClient>(), r.get<ProcessBox>(),
                                                    r.get<ActivityInstanceBox>());
                          addRoutineQueues(r, replay);
                      }});
    // After every process queue: a process created offline has its server id by then, and its
    // values, moves and validations are in. Risks first, the smallest requests; then element
    // signatures; then the step signatures whose validation is no longer queued (those of a
    // queued validation go just before it, with the step actions); files last, the largest
    // requests, so that an upload the connection does not survive holds nothing else back.
    steps.queues.add({QStringLiteral("Engine.formQueues"), offline::kRiskOrder,
                      [](Registry &r, offline::OfflineReplay &replay) {
                          ApiClient &api = r.get<ApiClient>();
                          ProcessBox &processes = r.get<ProcessBox>();
                          offline::addRiskQueue(replay, api, processes);
                          offline::addSignatureQueues(replay, api, processes, openFormView(r));
                          offline::addFileQueue(replay, api, processes, openFormView(r));
                      }});
    // With process work queued the shell runs the replay through the engine
    // (ProcessEngineCalls::sync); without any it does not, and the other queues still have to go.
    steps.sync.add({QStringLiteral("Engine.offlineReplay"), 5, [](Registry &r) {
                        if (!r.get<ProcessEngineCalls>().replaying())
                            r.get<offline::OfflineReplay>().request("synchronisation");
                    }});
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
