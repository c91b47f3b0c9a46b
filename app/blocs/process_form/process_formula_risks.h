#pragma once

// The risks of the open process: reading them and creating one (those created offline go with
// the one replay, queue_replay.h).

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_events.h"

namespace tarvik {

class ProcessFormRisks final : public ProcessFormArea
{
public:
    explicit ProcessFormRisks(ProcessFormContext &form);

private:
    QCoro::Task<void> onGetProcessRisks(const ProcessRiskGetEvent &event);
    QCoro::Task<void> onCreateProcessRisk(const ProcessRiskCreateEvent &event);
    // The creation body of one risk, {"risk_item": ...}, from the event and the current state.
    ValueMap toRiskJson(const ProcessRiskCreateEvent &event) const;
    static ValueMap toPreventionPictogramJson(const PreventionPictogram &pictogram);
};

} // namespace tarvik
