#pragma once

// The one replay of the work kept on the device, run for the form and shown in the open process.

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

    // The engine's open process as the replay's signature and file queues show in it.
    offline::ReplayView replayView();

private:
    QCoro::Task<void> onSyncProcesses(const ProcessSyncEvent &event);

    ProcessFormSaves &m_saves;
};

} // namespace tarvik
