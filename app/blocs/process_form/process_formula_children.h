#pragma once

// Child processes and assignment: creating a child of the open process, the parent candidates
// of an element, and assigning processes as parents (queued without network).

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_events.h"

#include <QList>

namespace tarvik {

class ProcessFormChildren final : public ProcessFormArea
{
public:
    explicit ProcessFormChildren(ProcessFormContext &form);

private:
    QCoro::Task<void> onCreateSubProcess(const SubProcessCreateEvent &event);
    QCoro::Task<void> onGetParentProcesses(const ProcessParentGetEvent &event);
    QCoro::Task<void> onAssignProcesses(const ProcessAssignEvent &event);
    // Gives the process its chosen parents locally, once the assignment that could not reach
    // the server is queued.
    void showAssignedOffline(const Process &sent, const QList<Process> &chosen);
};

} // namespace tarvik
