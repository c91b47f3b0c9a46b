/*
 * Edits the rows of table elements in the form's values, publishes a generated PDF, and keeps and
 * sends the change log of the open process. Row edits work on a copy of the values and publish it
 * whole, under a changed status. A log entry is first stored in a box on the device, in a list per
 * process id, and then an event starts the sending. Entries leave the box only after the server
 * call for them returned, so a failed or interrupted sending leaves them for a later one. Per
 * process, one sending runs at a time.
 */
#include "blocs/process_form/process_formula_logs.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_rebuild.h"

#include "core/log.h"
#include "core/translation_service.h"
#include "core/utils/translation_utils.h"
#include "repositories/log_repository.h"
#include "repositories/process_repository.h"
#include "storages/abstract_box.h"

#include <stdexcept>

namespace tarvik {

namespace {

// The change log entries not sent yet, a list per process id. This file owns the box: it
// queues the entries and sends them.
const QString kLoggingBox = QStringLiteral("logging");

// The box is asked of the store on each call, so no reference outlives a store that is opened
// anew.
Box &loggingBox()
{
    return boxStore().box(kLoggingBox, BoxKind::untyped());
}

ValueList storedLogs(qint64 processId)
{
    return loggingBox().get(MapKey(processId)).toList();
}

// An empty list removes the key, so a process with nothing to send leaves no entry in the box. The
// write is not awaited here.
void storeLogs(qint64 processId, ValueList entries)
{
    Box &box = loggingBox();
    if (entries.isEmpty())
        box_detail::detach(box.deleteKey(MapKey(processId)), kLoggingBox, "remove");
    else
        box_detail::detach(box.put(MapKey(processId), Value(std::move(entries))), kLoggingBox,
                           "put");
}

// Takes the sent entries out of what is stored now, which may have grown meanwhile.
void removeSentLogs(qint64 processId, const ValueList &sent)
{
    if (sent.isEmpty())
        return;
    ValueList remaining = storedLogs(processId);
    for (const Value &entry : sent) {
        // One stored entry goes for each sent one, so equal entries are counted, not merged:
        // stored A, A, B with A sent leaves A, B. An entry no longer stored gives -1 and is
        // skipped.
        const qsizetype at = remaining.indexOf(entry);
        if (at >= 0)
            remaining.removeAt(at);
    }
    storeLogs(processId, std::move(remaining));
}

QString stepName(const ProcessStep &step)
{
    const Value &language = step.config["language"];
    // Without a translation service the name is taken in the fallback locale, so a log can still
    // be written.
    if (const TranslationService *translations = currentTranslations())
        return getTxtTranslate(*translations, step.nom, language);
    return getName(step.nom, language, TranslationService::fallbackLocale());
}

// The rows of a table element's value; empty when it has none.
ValueList tableRows(const ValueMap &rawData, const QString &elementKey)
{
    return rawData.value(MapKey(elementKey))["tableau"].toList();
}

// Replaces only the rows and keeps the value's other keys. The element must already hold a map,
// which is why adding a first row inserts an empty one beforehand.
void setTableRows(ValueMap &rawData, const QString &elementKey, ValueList rows)
{
    rawData[MapKey(elementKey)].map().insert(MapKey("tableau"), Value(std::move(rows)));
}

} // namespace

ProcessFormLogs::ProcessFormLogs(ProcessFormContext &form) : ProcessFormArea(form)
{
    on(&ProcessFormLogs::onGeneratePdf);
    on(&ProcessFormLogs::onAddRowToTableau);
    on(&ProcessFormLogs::onUpdateRowToTableau);
    on(&ProcessFormLogs::onRemoveRowFromTableau);
    on(&ProcessFormLogs::onBulkCreateProcessLog);
    on(&ProcessFormLogs::onSendLogs);
}

QCoro::Task<void> ProcessFormLogs::onGeneratePdf(const ProcessGeneratePdfEvent &event)
{
    // A failed request escapes: nothing is published.
    Asset document = co_await processRepository().generateProcessPdfWithModel(
            event.processId, event.stepOrder, event.modelId);
    // The state is read after the wait, so what was published while the document was being
    // generated is kept.
    emitState(process_form::updateProcessAndSteps(m_form, state().process, StatusEnum::notified,
                                                  state().stepIndex, std::move(document)));
}

QCoro::Task<void> ProcessFormLogs::onAddRowToTableau(const ProcessAddRowToTableauEvent &event)
{
    emitState(state().copyWith({.status = StatusEnum::syncing}));
    ValueMap rawData = state().rawData;
    ValueList rows = tableRows(rawData, event.elementKey);
    // A table without rows starts over as a value holding only its rows.
    if (rows.isEmpty())
        rawData.insert(MapKey(event.elementKey), Value(ValueMap{}));
    rows.append(Value(event.row));
    setTableRows(rawData, event.elementKey, std::move(rows));
    emitState(state().copyWith({.status = StatusEnum::changed, .rawData = std::move(rawData)}));
    co_return;
}

QCoro::Task<void> ProcessFormLogs::onUpdateRowToTableau(const ProcessUpdateRowToTableauEvent &event)
{
    emitState(state().copyWith({.status = StatusEnum::syncing}));
    ValueMap rawData = state().rawData;
    ValueList rows = tableRows(rawData, event.elementKey);
    // With 3 rows, indexes 0 to 2 pass, while -1 and 3 end in the error status with the values
    // unchanged. A missing table has no rows, so it is refused here too and setTableRows always
    // finds a map.
    if (event.rowIndex < 0 || event.rowIndex >= rows.size()) {
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    rows[event.rowIndex] = Value(event.row);
    setTableRows(rawData, event.elementKey, std::move(rows));
    emitState(state().copyWith({.status = StatusEnum::changed, .rawData = std::move(rawData)}));
}

QCoro::Task<void>
ProcessFormLogs::onRemoveRowFromTableau(const ProcessRemoveRowFromTableauEvent &event)
{
    emitState(state().copyWith({.status = StatusEnum::syncing}));
    ValueMap rawData = state().rawData;
    ValueList rows = tableRows(rawData, event.elementKey);
    if (event.rowIndex < 0 || event.rowIndex >= rows.size()) {
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    // Later rows move up: removing index 1 from a, b, c leaves c at index 1. Removing the last row
    // stores an empty list, which the next added row treats as a table without rows.
    rows.removeAt(event.rowIndex);
    setTableRows(rawData, event.elementKey, std::move(rows));
    emitState(state().copyWith({.status = StatusEnum::changed, .rawData = std::move(rawData)}));
}

QCoro::Task<void> ProcessFormLogs::onBulkCreateProcessLog(const ProcessCreateLogEvent &event)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    // The screen that asked is gone.
    if (!event.context)
        co_return;
    try {
        // An exception thrown in createLog, for a missing process or step or a failed write, comes
        // out at this wait and becomes the error status.
        co_await createLog(event.changes);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "A change log could not be kept:" << e.what();
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    // Sending is asked for only once the entry is stored. The success below therefore means kept
    // on the device; a later failure to send is logged and does not change the status.
    updateLogs();
    emitState(state().copyWith({.status = StatusEnum::success}));
}

QCoro::Task<void> ProcessFormLogs::createLog(QStringList changes)
{
    const std::optional<Process> &process = state().process;
    const std::optional<ProcessStep> &step = state().step;
    if (!process || !step)
        throw std::logic_error("a change log needs an open process and a shown step");
    ValueList details;
    for (const QString &change : changes)
        details.append(Value(change));
    // The path joins the step's order and name: order 2 and name "Control" give "2 - Control".
    ValueMap content{
            {"action", Value("update")},
            {"actionDetail", Value(std::move(details))},
            {"actionPath",
             Value(QString::number(step->ordre) + QStringLiteral(" - ") + stepName(*step))},
            {"targetObject", Value("workflow")},
            {"processId", Value(process->id)},
            {"stepId", Value(step->id)},
            {"platform", Value("mobile")},
    };
    const qint64 processId = process->id;
    // No wait lies between reading the list and handing the longer one to the box, so no other
    // handler can slip in an entry that this write would overwrite.
    ValueList entries = storedLogs(processId);
    entries.append(Value(ValueMap{{"content", Value(std::move(content))}}));
    co_await loggingBox().put(MapKey(processId), Value(std::move(entries)));
}

void ProcessFormLogs::updateLogs()
{
    if (const std::optional<Process> &process = state().process)
        add(ProcessLogSendingEvent{process->id});
}

QCoro::Task<void> ProcessFormLogs::onSendLogs(const ProcessLogSendingEvent &event)
{
    const qint64 processId = event.processId;
    // A request during a running sending is only noted. A second loop would read the same stored
    // entries and send them twice.
    if (m_logsSending.contains(processId)) {
        m_logsAskedAgain.insert(processId);
        co_return;
    }
    m_logsSending.insert(processId);
    // Clears both marks however the coroutine ends, by exception too. A mark left behind would
    // block further sendings for this process.
    struct Release
    {
        ProcessFormLogs *logs;
        qint64 processId;
        ~Release()
        {
            logs->m_logsSending.remove(processId);
            logs->m_logsAskedAgain.remove(processId);
        }
    } release{this, processId};

    LogRepository logs(processRepository().client());
    do {
        // Cleared before the entries are read, so a request noted from here on may concern an
        // entry this round has not seen and brings another round.
        m_logsAskedAgain.remove(processId);
        const ValueList entries = storedLogs(processId);
        ValueList sent;
        for (const Value &entry : entries) {
            try {
                co_await logs.createBulkLog(entry.toMap());
                // Only entries whose call returned are listed. If A is sent, B fails and C is
                // stored meanwhile with a new request, B and C remain and the next round tries
                // both. Without a request the loop ends and B waits for the next event, so a
                // failing server is not called endlessly.
                sent.append(entry);
            } catch (const std::exception &e) {
                // Kept for the next sending.
                qCWarning(lcLogicProcess)
                        << "A change log of process" << processId << "was not sent:" << e.what();
            }
        }
        removeSentLogs(processId, sent);
    } while (m_logsAskedAgain.contains(processId));
}

} // namespace tarvik
