#pragma once

// The model document, the rows of table elements and the change logs of the open process: the
// entries wait in the "logging" box until the server took them.

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_events.h"

#include <QSet>
#include <QStringList>

namespace tarvik {

// The engine's own event for a sending of a process's change logs, so idle() covers it.
struct ProcessLogSendingEvent
{
    qint64 processId = 0;
    friend bool operator==(const ProcessLogSendingEvent &, const ProcessLogSendingEvent &)
            = default;
};

class ProcessFormLogs final : public ProcessFormArea
{
public:
    explicit ProcessFormLogs(ProcessFormContext &form);

    // Appends a change log entry of the shown step of the open process to its stored ones;
    // completes once they are in the store. Throws without an open process or a shown step, and
    // when the store fails.
    QCoro::Task<void> createLog(QStringList changes);

private:
    QCoro::Task<void> onGeneratePdf(const ProcessGeneratePdfEvent &event);
    QCoro::Task<void> onAddRowToTableau(const ProcessAddRowToTableauEvent &event);
    QCoro::Task<void> onUpdateRowToTableau(const ProcessUpdateRowToTableauEvent &event);
    QCoro::Task<void> onRemoveRowFromTableau(const ProcessRemoveRowFromTableauEvent &event);
    QCoro::Task<void> onBulkCreateProcessLog(const ProcessCreateLogEvent &event);
    // Sends the open process's stored change log entries, not waited for. One sending per
    // process at a time: a request during a sending makes it go round once more.
    void updateLogs();
    QCoro::Task<void> onSendLogs(const ProcessLogSendingEvent &event);

    // Processes whose entries are being sent, and those asked for again meanwhile.
    QSet<qint64> m_logsSending;
    QSet<qint64> m_logsAskedAgain;
};

} // namespace tarvik
