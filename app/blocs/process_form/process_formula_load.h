#pragma once

// Opening a process in the form, and leaving it for an empty form.

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_events.h"

namespace tarvik {

class ProcessFormSaves;

class ProcessFormLoad final : public ProcessFormArea
{
public:
    // `saves` must live as long as this.
    ProcessFormLoad(ProcessFormContext &form, ProcessFormSaves &saves);

private:
    QCoro::Task<void> onGetProcess(const ProcessGetOneEvent &event);
    QCoro::Task<void> onResetProcess(const ProcessResetEvent &event);

    ProcessFormSaves &m_saves;
};

} // namespace tarvik
