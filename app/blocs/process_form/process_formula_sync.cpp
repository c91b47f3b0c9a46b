#include "blocs/process_form/process_formula_sync.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_save.h"
#include "core/log.h"
#include "repositories/process_repository.h"
#include "services/offline/process_replay_service.h"
#include "services/offline/queue_replay.h"

namespace tarvik {

ProcessFormSync::ProcessFormSync(ProcessFormContext &form, ProcessFormSaves &saves)
    : ProcessFormArea(form), m_saves(saves)
{
    on(&ProcessFormSync::onSyncProcesses);
}

offline::ReplayView ProcessFormSync::replayView()
{
    offline::ReplayView view;
    view.holder = &m_form.holder();
    view.openProcess = [this] {
        return state().process;
    };
    view.show = [this](std::optional<StatusEnum> status, std::optional<Process> process) {
        emitState(state().copyWith({.process = std::move(process), .status = status}));
    };
    return view;
}

QCoro::Task<void> ProcessFormSync::onSyncProcesses(const ProcessSyncEvent &)
{
    emitState(state().copyWith({.status = StatusEnum::syncing}));
    // A request made while a replay runs joins it: the queues are sent once.
    const ProcessReplayResult result = co_await m_form.replays().replay();

    // The user may have opened another process meanwhile; only the one open now counts.
    const std::optional<Process> open = state().process;
    const auto created = open ? result.createdIds.constFind(open->id) : result.createdIds.cend();
    if (created == result.createdIds.cend()) {
        emitState(state().copyWith({.status = result.status}));
        co_return;
    }
    // Its local id is gone from the queues and the store: from now on the form works on the
    // server's record. Saves still waiting for their time, and those sent as the form reopens,
    // go out under the server's id, or they would queue work for a process that no longer exists.
    const qint64 local = open->id;
    const qint64 server = *created;
    qCInfo(lcLogicProcess) << "Process" << local << "created on the server as" << server
                           << "- reopened";
    m_saves.renameWaiting(local, server);
    Process::Changes renamed;
    renamed.id = server;
    emitState(state().copyWith({.process = open->copyWith(renamed), .status = result.status}));
    add(ProcessGetOneEvent{server, state().pageId});
}

} // namespace tarvik
