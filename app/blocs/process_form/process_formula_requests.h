#pragma once

// The requests the screens make of the server through the engine and follow in its state: the
// option check before a step action runs, and a process file fetched to this machine.

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_request_outcomes.h"

namespace tarvik {

class ProcessFormRequests final : public ProcessFormArea
{
public:
    explicit ProcessFormRequests(ProcessFormContext &form);

private:
    QCoro::Task<void> onOptionCheck(const ProcessOptionCheckEvent &event);
    QCoro::Task<void> onFileFetch(const ProcessFileFetchEvent &event);
};

// The option check's body: the process save body and the element to run.
ValueMap optionCheckBody(const ProcessFormulaState &state, qint64 optionElementId);

} // namespace tarvik
