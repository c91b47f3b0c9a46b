#include "blocs/process_form/process_formula_save.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_logs.h"
#include "blocs/process_form/process_formula_offline.h"
#include "blocs/process_form/process_formula_rebuild.h"
#include "blocs/process_form/process_formula_send.h"
#include "blocs/process_form/process_formula_trees.h"

#include "config/api_client.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/timers.h"
#include "core/translation_service.h"
#include "models/process/process_model.h"
#include "repositories/process_repository.h"
#include "services/activity/activity_service.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_replay_service.h"
#include "services/offline/process_signature_service.h"
#include "services/offline/queued_steps.h"
#include "services/process/process_service.h"
#include "services/process/process_status_service.h"
#include "storages/process_boxes.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace tarvik {

namespace {

constexpr int kImmediateSaveDelayMs = 500;

// The answer's value map over the form's, except where the form changed a value after the body
// was built: that value stays as the user left it. Maps present on all three sides (the
// "modified" stamps, the tabs of a multi-tab step) are merged entry by entry.
ValueMap mergeAnswer(const ValueMap &current, const ValueMap &sent, const ValueMap &answer)
{
    ValueMap out = current;
    for (const auto &[key, theirs] : answer) {
        const Value *mine = current.find(key);
        const Value *before = sent.find(key);
        if ((!mine && !before) || (mine && before && *mine == *before))
            out.insert(key, theirs);
        else if (mine && before && mine->isMap() && before->isMap() && theirs.isMap())
            out.insert(key, Value(mergeAnswer(mine->toMap(), before->toMap(), theirs.toMap())));
    }
    return out;
}

Process withValues(const Process &process, const ValueMap &rawData,
                   std::optional<QList<ProcessStep>> steps = std::nullopt)
{
    Process::Changes changes;
    changes.rawData = rawData;
    changes.processSteps = std::move(steps);
    return process.copyWith(changes);
}

// Whether a routine row of the values names a picture still waiting on the device, by the local
// key the server never gave.
bool namesQueuedRoutinePicture(const ValueMap &rawData)
{
    try {
        for (const auto &[key, entry] :
             offline::OfflineQueue(offline::kRoutineImageBox).entries()) {
            const Value local = entry["id"].isText() ? entry["id"] : Value(key.toString());
            ValueMap copy = rawData;
            if (ProcessGammeTypeService::replaceImageInRows(copy, local, Value()))
                return true;
        }
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "The routine pictures kept on the device cannot be read:" << e.what();
    }
    return false;
}

} // namespace

ProcessFormSaves::ProcessFormSaves(ProcessFormContext &form) : ProcessFormArea(form)
{
    on(&ProcessFormSaves::onUpdateProcess);
}

namespace {

bool hasStepRecord(const ProcessFormulaState &s)
{
    return s.process && s.stepIndex >= 0 && s.stepIndex < s.steps.size();
}

} // namespace

QCoro::Task<void> ProcessFormSaves::onUpdateProcess(const ProcessUpdateEvent &event)
{
    // An unforced save runs after an unsaved change. The status alone does not tell: an
    // assignment or a creation publishes its own, over a change typed just before it.
    if (state().status != StatusEnum::changed && !event.force && m_changeSerial <= m_sentSerial)
        co_return;
    // Without a process or a step record (a reset form) there is nothing to save.
    if (!hasStepRecord(state()))
        co_return;
    const qint64 processId = state().process->id;

    // One save of a process at a time, so that an older body can never be answered last. A save
    // asked meanwhile goes once the running one is answered, with the values of that moment.
    if (const auto running = m_saving.find(processId); running != m_saving.end()) {
        running->waiting = true;
        running->latest = state();
        running->builtAt = m_changeSerial;
        if (event.elementId)
            running->elementId = event.elementId;
        co_return;
    }
    m_saving.insert(processId, SaveRun{true, state(), event.elementId, m_changeSerial});
    // A save sent on leaving, after a signing or by a step action may be under way.
    AsyncLock::Awaiter waitTurn = saveTurn(processId);
    const AsyncLock::Guard turn = co_await waitTurn;

    std::optional<qint64> version;
    try {
        for (;;) {
            const SaveRun run = m_saving.value(processId);
            if (!run.waiting)
                break;
            m_saving.insert(processId, SaveRun{});
            ProcessFormulaState sent;
            quint64 builtAt = 0;
            if (showsProcess(processId) && hasStepRecord(state())) {
                // The form still shows the process: its values now are the latest.
                sent = state();
                builtAt = m_changeSerial;
                version.reset();
            } else {
                // Asked on leaving: the values the process had then, at the version last answered.
                sent = run.latest;
                builtAt = run.builtAt;
            }
            version = co_await saveOnce(std::move(sent), run.elementId, builtAt, version);
        }
    } catch (...) {
        m_saving.remove(processId);
        throw;
    }
    m_saving.remove(processId);
}

AsyncLock::Awaiter ProcessFormSaves::saveTurn(qint64 processId)
{
    std::unique_ptr<AsyncLock> &lock = m_turns[processId];
    if (!lock)
        lock = std::make_unique<AsyncLock>();
    return lock->lock();
}

ProcessFormulaState ProcessFormSaves::afterTurn(ProcessFormulaState asked) const
{
    if (!asked.process)
        return asked;
    const qint64 processId = asked.process->id;
    if (showsProcess(processId))
        return state();
    const auto answered = m_answeredVersions.constFind(processId);
    if (answered != m_answeredVersions.cend() && *answered > asked.process->version.value_or(-1))
        asked.process->version = *answered;
    return asked;
}

QCoro::Task<void> ProcessFormSaves::storeAnswer(Process answer)
{
    const qint64 processId = answer.id;
    if (answer.version)
        m_answeredVersions.insert(processId, *answer.version);
    // The step of a step action still queued stays the device's.
    answer = offline::keepingQueuedSteps(boxes().processes, std::move(answer));
    // An answer names no board: the stored copy keeps the one the process was opened from.
    if (!answer.pageId) {
        if (const std::optional<Process> before = boxes().processes.get(MapKey(processId)))
            answer.pageId = before->pageId;
    }
    try {
        co_await boxes().processes.putAwaited(MapKey(processId), std::move(answer));
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "The saved process" << processId
                           << "could not be stored on the device:" << e.what();
    }
}

QCoro::Task<std::optional<qint64>> ProcessFormSaves::saveOnce(ProcessFormulaState sent,
                                                              std::optional<qint64> elementId,
                                                              quint64 builtAt,
                                                              std::optional<qint64> version)
{
    const qint64 processId = sent.process->id;
    ValueMap body = process_form::saveBody(sent);
    if (showsProcess(processId))
        m_sentSerial = std::max(m_sentSerial, builtAt);
    if (version)
        body.insert("version", *version);
    const MapKey queueKey(offline::dataKey(processId));
    // What waits in the queue now is sent with this body: the form shows the queued values.
    std::optional<ValueMap> queuedBefore = offline::OfflineQueue(offline::kDataBox).get(queueKey);

    // Built before a routine picture it names was uploaded: it goes with the picture's id.
    if (ValueMap raw = body.value("rawData").toMap();
        ProcessGammeTypeService::withUploadedImages(raw))
        body.insert("rawData", Value(std::move(raw)));
    // A routine row would give the server a picture's local key: the values wait on the device
    // behind the picture, and the replay sends them with the server's id once it is uploaded.
    if (namesQueuedRoutinePicture(body.value("rawData").toMap())) {
        co_await keepOnDevice(std::move(body), sent, elementId, false);
        co_return std::nullopt;
    }

    const process_form::SendOutcome<std::optional<Process>> saved
            = co_await process_form::sendToServer(sendSave(processId, body, queuedBefore));
    // An answer without the process (an empty 200 among them) does not say the server took the
    // values: they stay on the device, and the replay sends them again, as it does its own.
    if (saved.ending == process_form::SendEnding::unreachable
        || (saved.ending == process_form::SendEnding::answered && !saved.answer)) {
        co_await keepOnDevice(std::move(body), sent, elementId, false);
        co_return std::nullopt;
    }
    if (saved.ending != process_form::SendEnding::answered) {
        // Refused, or an answer that cannot be read: whether the server took the changes is
        // unknown.
        const QString refusal = saved.error ? QStringLiteral("status %1").arg(saved.error->status())
                                            : saved.reason;
        qCWarning(lcLogicProcess).noquote() << "The server refused the save of process" << processId
                                            << "(" + refusal + "); the changes stay on the device";
        // The changes stay in the form, in the process box and in the queue: the next save
        // that runs, or the replay, sends them with the whole value map.
        co_await keepOnDevice(std::move(body), sent, elementId, true);
        co_return std::nullopt;
    }

    const std::optional<Process> &answer = saved.answer;
    // Each accepted save sends the change logs the process has waiting.
    add(ProcessLogSendingEvent{processId});

    const std::optional<qint64> answeredVersion = answer ? answer->version : std::nullopt;
    if (answer)
        m_deviceCopies.remove(processId);
    if (showsProcess(processId))
        emitState(mergeSaved(answer, sent, body, builtAt));
    if (answer)
        co_await storeAnswer(*answer);
    co_await process_form::removeQueuedIfUnchanged(offline::kDataBox, queueKey, queuedBefore);
    co_return answeredVersion;
}

QCoro::Task<std::optional<Process>> ProcessFormSaves::sendSave(qint64 processId, ValueMap &body,
                                                               std::optional<ValueMap> &queued)
{
    // A copy: a failed read keeps the body as the form built it.
    body = co_await withServersNewer(processId, body);
    // Older values wait in the queue: it takes these before they leave, so that a device stopped
    // while the save is under way replays them, never the older ones over what the server took.
    if (queued) {
        try {
            const MapKey key(offline::dataKey(processId));
            co_await process_form::putQueued(offline::kDataBox, key, body);
            // As the store holds it, for the removal once the server has it.
            queued = offline::OfflineQueue(offline::kDataBox).get(key);
        } catch (const std::exception &e) {
            qCWarning(lcStore) << "The values of process" << processId
                               << "could not be queued before their save:" << e.what();
        }
    }
    co_return co_await processRepository().updateProcess(body);
}

QCoro::Task<ValueMap> ProcessFormSaves::withServersNewer(qint64 processId, ValueMap body)
{
    if (!m_deviceCopies.contains(processId))
        co_return body;
    const std::optional<Process> theirs = co_await processRepository().getProcessById(processId);
    if (theirs && body.value("rawData").isMap())
        body.insert("rawData", Value(newestOf(body.value("rawData").toMap(), theirs->rawData)));
    co_return body;
}

ProcessFormulaState ProcessFormSaves::mergeSaved(const std::optional<Process> &answer,
                                                 const ProcessFormulaState &sent,
                                                 const ValueMap &body, quint64 builtAt) const
{
    const ProcessFormulaState &now = state();
    std::optional<Process> merged = answer;
    if (merged)
        merged = withValues(*merged, mergeAnswer(now.rawData, sent.rawData, answer->rawData));
    // The answer is the server's copy: the form keeps its step while a step action waits, and
    // the signatures still queued.
    if (merged && now.process && now.process->id == merged->id) {
        if (offline::hasQueuedSteps(*merged))
            merged = offline::withStepsOf(std::move(*merged), *now.process);
        merged->signatures = offline::withQueuedSignatures(
                boxes().users, merged->signatures.value_or(SignatureGroups()), *merged);
    }
    ProcessFormulaState next
            = process_form::updateProcessAndSteps(m_form, merged, StatusEnum::updated);
    // An answer without a process keeps the element trees: the form stays usable.
    if (answer)
        next.stepMetrics = getStepMetrics(answer->processSteps, next.groupMetrics);

    // Only what was sent leaves the change lists: an element changed after the body was built
    // stays listed for the next save.
    const QList<qint64> sentIds = process_form::intsOf(body.value("inputMetriqueIds"));
    auto stillPending = [&](qint64 id) {
        return !sentIds.contains(id) || m_lastChange.value(id, 0) > builtAt;
    };
    QList<qint64> ids;
    for (qint64 id : now.inputMetriqueIds) {
        if (stillPending(id))
            ids.append(id);
    }
    QList<ValueMap> changed;
    QStringList keptTypes;
    for (const ValueMap &m : now.changedMetriques) {
        const Value &id = m.value("id");
        if (!id.isInt() || stillPending(id.toInt())) {
            changed.append(m);
            keptTypes.append(m.value("dataType").isText() ? m.value("dataType").toText()
                                                          : QString());
        }
    }
    QStringList sentTypes;
    for (const Value &t : body.value("inputTypes").toList())
        sentTypes.append(t.toText());
    QStringList types;
    for (const QString &t : now.inputTypes) {
        if (!sentTypes.contains(t) || keptTypes.contains(t))
            types.append(t);
    }
    next.inputMetriqueIds = ids;
    next.changedMetriques = changed;
    next.inputTypes = types;
    return next;
}

ProcessFormulaState ProcessFormSaves::updateLocalState(std::optional<qint64> elementId) const
{
    const ProcessFormulaState &s = state();
    if (!s.process)
        return s;
    const QList<ProcessStep> steps
            = ProcessService::updateProcessSteps(s.process->processSteps, s.rawData);
    const Process local = withValues(*s.process, s.rawData, steps)
                                  .derived(ProcessDisplayService(boxes().status()));
    ProcessFormulaState next
            = process_form::updateProcessAndSteps(m_form, local, StatusEnum::updated);
    ValueMap values = next.rawData;
    if (elementId) {
        const Metric *element = next.groupMetrics.find(*elementId);
        if (element && element->dataType == u"gamme_de_releves")
            values = ProcessService::setActivityInstanceByMetricId(
                    boxes().instances, local.id, local.processSteps, *elementId, values,
                    ActivityService::offlineMakerForSave(boxes().instances));
    }
    next.stepMetrics = getStepMetrics(local.processSteps, next.groupMetrics);
    next.process = local;
    next.rawData = values;
    return next;
}

QCoro::Task<void> ProcessFormSaves::keepOnDevice(ValueMap body, ProcessFormulaState sent,
                                                 std::optional<qint64> elementId, bool refused)
{
    const qint64 processId = sent.process->id;
    Process local;
    if (showsProcess(processId)) {
        const ProcessFormulaState rebuilt = updateLocalState(elementId);
        local = *rebuilt.process;
        body.insert("rawData", Value(rebuilt.rawData));
    } else {
        // Sent on leaving: the form shows another process now, so the copy stored for offline
        // work is rebuilt from what was sent.
        local = withValues(*sent.process, sent.rawData,
                           ProcessService::updateProcessSteps(sent.process->processSteps,
                                                              sent.rawData))
                        .derived(ProcessDisplayService(boxes().status()));
    }
    const MapKey key(offline::dataKey(body.value("processId").toInt()));
    try {
        co_await process_form::putQueued(offline::kDataBox, key, std::move(body));
        co_await boxes().processes.putAwaited(MapKey(processId), std::move(local));
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "The changes of process" << processId
                           << "could not be kept on the device:" << e.what();
        notify().showSnackBar(uiText(u"Les modifications n'ont pas pu être enregistrées."),
                              NoticeKind::Error);
        if (showsProcess(processId))
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    if (refused) {
        notify().showSnackBar(uiText(u"Les modifications n'ont pas pu être enregistrées."),
                              NoticeKind::Error);
    }
    // Read again after the writes: the form shows what is kept, with whatever changed meanwhile.
    if (showsProcess(processId))
        emitState(updateLocalState(elementId).copyWith(
                {.status = refused ? StatusEnum::error : StatusEnum::updated}));
}

void ProcessFormSaves::noteChange(qint64 elementId)
{
    m_lastChange.insert(elementId, ++m_changeSerial);
}

void ProcessFormSaves::scheduleSave(qint64 processId, qint64 elementId)
{
    const quint64 id = ++m_nextPendingSave;
    m_pendingSaves.append(PendingSave{id, processId, elementId});
    // The area lives as long as the engine: the guard on the engine covers both.
    QPointer<QObject> alive(&m_form.holder());
    timers().singleShot(kImmediateSaveDelayMs, [alive, this, id] {
        if (alive)
            onSaveDue(id);
    });
}

void ProcessFormSaves::onSaveDue(quint64 id)
{
    const auto it = std::find_if(m_pendingSaves.cbegin(), m_pendingSaves.cend(),
                                 [id](const PendingSave &p) { return p.id == id; });
    // Sent already, when the form left the process.
    if (it == m_pendingSaves.cend())
        return;
    const PendingSave pending = *it;
    m_pendingSaves.erase(it);
    const std::optional<Process> &open = state().process;
    if (!open || open->id != pending.processId) {
        qCWarning(lcLogicProcess) << "Dropped the delayed save of process" << pending.processId
                                  << ": the form shows another one";
        return;
    }
    add(ProcessUpdateEvent{true, pending.elementId});
}

void ProcessFormSaves::flushPendingSaves()
{
    const QList<PendingSave> pending = std::exchange(m_pendingSaves, {});
    m_lastChange.clear();
    m_sentSerial = m_changeSerial;
    const std::optional<Process> &open = state().process;
    QList<qint64> elements;
    for (const PendingSave &p : pending) {
        if (!open || open->id != p.processId) {
            qCWarning(lcLogicProcess) << "Dropped the delayed save of process" << p.processId
                                      << ": the form shows another one";
            continue;
        }
        if (!elements.contains(p.elementId))
            elements.append(p.elementId);
    }
    // Each save builds its body from the state as it is now, before the form moves on.
    for (qint64 element : elements)
        add(ProcessUpdateEvent{true, element});
}

void ProcessFormSaves::showsDeviceCopy(qint64 processId, bool deviceCopy)
{
    if (deviceCopy)
        m_deviceCopies.insert(processId);
    else
        m_deviceCopies.remove(processId);
}

void ProcessFormSaves::renameWaiting(qint64 from, qint64 to)
{
    for (PendingSave &pending : m_pendingSaves) {
        if (pending.processId == from)
            pending.processId = to;
    }
}

} // namespace tarvik
