#pragma once

// The values the user enters: one publication per change, the display conditions it moves,
// the equipment status it sends, and the forced save it asks for.

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_events.h"

#include <QList>
#include <QMap>

namespace tarvik {

class ProcessFormSaves;

class ProcessFormValues final : public ProcessFormArea
{
public:
    // `saves` must live as long as this.
    ProcessFormValues(ProcessFormContext &form, ProcessFormSaves &saves);

private:
    QCoro::Task<void> onChangeValue(const ProcessValueChangeEvent &event);
    QCoro::Task<void> onValidityChange(const ProcessValidityChangeEvent &event);
    QCoro::Task<void> onValidityReset(const ProcessValidityResetEvent &event);
    QCoro::Task<void> onErrorClear(const ProcessErrorClearEvent &event);
    // Whether a change of the element is saved at once, read from the current state.
    bool isForceUpdate(qint64 elementId) const;
    // The element trees with the shown step's display conditions applied to `values`; the trees
    // unchanged when a condition cannot be read.
    static QMap<qint64, QList<Metric>>
    getChangeStepMetrics(const QMap<qint64, QList<Metric>> &stepMetrics, const ValueMap &values,
                         const QList<ProcessStep> &processSteps, qint64 stepId, qint64 stepOrder);
    // Sends the status chosen for the equipment picked on the shown step, without waiting.
    void updateEquipmentStatus(const ValueMap &values, qint64 statusId);

    ProcessFormSaves &m_saves;
};

} // namespace tarvik
