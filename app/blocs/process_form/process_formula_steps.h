#pragma once

// The step flow: moving between steps, the forward button and custom actions, leaving the form.

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_events.h"

#include <optional>

namespace tarvik {

class ProcessFormDocuments;
class ProcessFormSaves;

class ProcessFormSteps final : public ProcessFormArea
{
public:
    // `documents` and `saves` must live as long as this.
    ProcessFormSteps(ProcessFormContext &form, ProcessFormDocuments &documents,
                     ProcessFormSaves &saves);

private:
    QCoro::Task<void> onChangeStepIndex(const ProcessStepChangeEvent &event);
    QCoro::Task<void> onNavigateStepProcess(const ProcessStepNavigateEvent &event);
    QCoro::Task<void> onAction(const ProcessActionEvent &event);
    QCoro::Task<void> onNavigate(const ProcessNavigateEvent &event);
    QCoro::Task<void> onMultipleStepChange(const ProcessMultipleStepChangeEvent &event);
    QCoro::Task<void> onChangeStepValidated(const ProcessStepValidatedChangeEvent &event);
    QCoro::Task<void> onRunActions(const RunActionsEvent &event);
    // The step a step action goes to, from its option: none to stay, -1 to save and leave, -2
    // to close, else the order of the step of `steps` whose id the option is.
    std::optional<qint64> stepTarget(const Value &option) const;
    // `state` showing the step at `index`, with its history, in `status`; `state` itself for
    // the shown index or one outside the step list. Not published.
    QCoro::Task<ProcessFormulaState> changeStep(ProcessFormulaState state, qint64 index,
                                                StatusEnum status);
    // Sends the step action's body to the step `target` (a move or -2) and publishes the
    // outcome; the step documents come from `config` and `type`, none without a `config`. The
    // body's stamp of `stampedElement` stays in the form's values.
    QCoro::Task<void> moveToStep(ValueMap body, qint64 target, std::optional<ValueMap> config,
                                 qint64 type, std::optional<qint64> stampedElement);

    ProcessFormDocuments &m_documents;
    ProcessFormSaves &m_saves;
};

} // namespace tarvik
