#pragma once

// The replays of the process queues, shown in the open process.

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_events.h"

namespace tarvik {

namespace offline {
struct ReplayView;
}

class ProcessFormSaves;

class ProcessFormSync final : public ProcessFormArea
{
public:
    // `saves` must live as long as this.
    ProcessFormSync(ProcessFormContext &form, ProcessFormSaves &saves);

private:
    QCoro::Task<void> onSyncProcesses(const ProcessSyncEvent &event);
    QCoro::Task<void> onSyncProcessSignature(const ProcessSignatureSyncEvent &event);
    QCoro::Task<void> onSyncStepValidSignature(const ProcessValidSignatureSyncEvent &event);
    QCoro::Task<void> onSyncProcessFile(const ProcessFileSyncEvent &event);
    // The signature and file replays show in the engine's open process.
    offline::ReplayView replayView();

    ProcessFormSaves &m_saves;
};

} // namespace tarvik
