#pragma once

// Saving the open process: one save of a process at a time, the forced saves a change asks for
// in 500 ms, and what stays on the device when the server cannot be reached or refuses.

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_events.h"
#include "core/async.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <optional>
#include <unordered_map>

namespace tarvik {

class ProcessFormSaves final : public ProcessFormArea
{
public:
    explicit ProcessFormSaves(ProcessFormContext &form);

    // Notes a change of the element's value: a save whose body was built before it leaves the
    // element on the change lists.
    void noteChange(qint64 elementId);
    // Notes a change of the values that no element names (a routine's rows, a step's values).
    void noteUnsaved() { ++m_changeSerial; }
    // A forced save of the open process in 500 ms, unless the form leaves it first.
    void scheduleSave(qint64 processId, qint64 elementId);
    // Starts now the saves still waiting for their time, for the process they belong to, and
    // drops their timers. Called before the form leaves its process, so nothing typed is lost.
    void flushPendingSaves();
    // The saves still waiting for their time of process `from` go out as process `to`: the
    // replay created it on the server under a new id.
    void renameWaiting(qint64 from, qint64 to);
    // Whether the form shows the process from the copy kept on the device (opened while the
    // server was out of reach) or from the server's: the device's copy may lack values the
    // server got later.
    void showsDeviceCopy(qint64 processId, bool deviceCopy);
    // A body of the form's values of the process for the server: while the form shows the
    // device's copy, with the values the server holds newer. Throws what the server's read threw.
    QCoro::Task<ValueMap> withServersNewer(qint64 processId, ValueMap body);
    // The save as it goes out: `body` becomes the one sent, with the server's newer values.
    // `queued`: the values waiting in the queue, which the body replaces there before it leaves.
    QCoro::Task<std::optional<Process>> sendSave(qint64 processId, ValueMap &body,
                                                 std::optional<ValueMap> &queued);
    // The turn of a save of the process: every save of one process (the form's own, the one on
    // leaving, the one after a signing, a step action's) waits for the one under way, so that
    // an older body never lands last. Name the awaiter, and hold the guard it gives until the
    // save's outcome is kept.
    AsyncLock::Awaiter saveTurn(qint64 processId);
    // The state a save's body is built from once its turn came: the form's own while it still
    // shows the process (its latest values, at the version last answered), else `asked`, the
    // state when the save was asked, at the version the server last answered.
    ProcessFormulaState afterTurn(ProcessFormulaState asked) const;
    // Stores the process a save was answered with, so that the form opened without a network
    // shows what was saved. A failed write is only logged: the server has the values.
    QCoro::Task<void> storeAnswer(Process answer);

private:
    QCoro::Task<void> onUpdateProcess(const ProcessUpdateEvent &event);
    // One save of the process of `sent`, with the values of `sent` (at `version` when given);
    // the version the server answered, if it answered.
    QCoro::Task<std::optional<qint64>> saveOnce(ProcessFormulaState sent,
                                                std::optional<qint64> elementId, quint64 builtAt,
                                                std::optional<qint64> version);
    // The current state with the save's answer merged in and what was sent off the change lists.
    ProcessFormulaState mergeSaved(const std::optional<Process> &answer,
                                   const ProcessFormulaState &sent, const ValueMap &body,
                                   quint64 builtAt) const;
    // The current state rebuilt locally from the current value map, after a save that could not
    // reach the server. Not published.
    ProcessFormulaState updateLocalState(std::optional<qint64> elementId) const;
    // Stores the process and queues the body after a save that did not reach the server or that
    // the server refused; shows updated (error when refused), or error when the store failed.
    QCoro::Task<void> keepOnDevice(ValueMap body, ProcessFormulaState sent,
                                   std::optional<qint64> elementId, bool refused);
    // A timer of scheduleSave ran out.
    void onSaveDue(quint64 id);

    // The save running for a process, and the one asked meanwhile.
    struct SaveRun
    {
        bool waiting = false;
        ProcessFormulaState latest;
        std::optional<qint64> elementId;
        quint64 builtAt = 0;
    };
    QHash<qint64, SaveRun> m_saving;
    std::unordered_map<qint64, std::unique_ptr<AsyncLock>> m_turns;
    // The version of each process in the last answer to a save.
    QHash<qint64, qint64> m_answeredVersions;

    struct PendingSave
    {
        quint64 id = 0;
        qint64 processId = 0;
        qint64 elementId = 0;
    };
    QList<PendingSave> m_pendingSaves;
    quint64 m_nextPendingSave = 0;
    // The serial of each element's last value change: what changed after a body was built.
    QHash<qint64, quint64> m_lastChange;
    quint64 m_changeSerial = 0;
    // The serial of the last change of the open process that a save's body holds: a change
    // after it is unsaved, whatever the status says.
    quint64 m_sentSerial = 0;
    // Processes the form shows from the device's copy, until a save's answer brings the server's.
    QSet<qint64> m_deviceCopies;
};

} // namespace tarvik
