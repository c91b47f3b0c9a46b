#pragma once

// Changes of the open process pushed by the real-time hub.

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_events.h"

namespace tarvik {

class ProcessFormRealtime final : public ProcessFormArea
{
public:
    explicit ProcessFormRealtime(ProcessFormContext &form);

private:
    QCoro::Task<void> onRealtimeProcess(const ProcessRealtimeEvent &event);
};

} // namespace tarvik
