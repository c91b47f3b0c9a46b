#include "blocs/process_form/process_formula_bloc.h"

#include "blocs/process_form/process_formula_offline.h"
#include "blocs/process_form/process_formula_trees.h"

#include "config/api_client.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "models/process/process_model.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/process/process_service.h"
#include "services/process/process_status_service.h"
#include "storages/process_boxes.h"

namespace tarvik {

namespace {

Value idOrNull(const std::optional<qint64> &id)
{
    return id ? Value(*id) : Value();
}

// The id of the model's own payload when it has one, else the workflow's.
qint64 processModelId(const Process &process)
{
    if (const ProcessPdp *pdp = process.processModel.record<ProcessPdp>())
        return pdp->id;
    if (const ProcessDt3 *dt3 = process.processModel.record<ProcessDt3>())
        return dt3->id;
    return process.workflow.id;
}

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

} // namespace

void ProcessFormulaBloc::registerSaveHandlers()
{
    on<ProcessUpdateEvent>(&ProcessFormulaBloc::onUpdateProcess);
}

ValueMap ProcessFormulaBloc::toJson() const
{
    return toJson(state());
}

ValueMap ProcessFormulaBloc::toJson(const ProcessFormulaState &s)
{
    const std::optional<Process> &p = s.process;
    Value stepId;
    if (s.stepIndex >= 0 && s.stepIndex < s.steps.size() && s.steps.at(s.stepIndex).etape)
        stepId = Value(s.steps.at(s.stepIndex).etape->id);
    const Value modelId = p ? Value(processModelId(*p)) : Value();
    const Value creator = p && p->userCreated ? Value(p->userCreated->id) : Value();
    ValueList changed;
    for (const ValueMap &m : s.changedMetriques)
        changed.append(Value(m));
    ValueList ids;
    for (qint64 id : s.inputMetriqueIds)
        ids.append(Value(id));
    ValueList types;
    for (const QString &t : s.inputTypes)
        types.append(Value(t));
    ValueMap body;
    body.insert("id", p ? Value(p->id) : Value());
    body.insert("processModeleId", modelId);
    body.insert("processId", p ? Value(p->id) : Value());
    body.insert("stepId", stepId);
    body.insert("step", s.step ? Value(s.step->ordre) : Value());
    body.insert("rawData", Value(s.rawData));
    body.insert("version", p ? idOrNull(p->version) : Value());
    body.insert("statusCode", Value());
    body.insert("tableauId", idOrNull(s.pageId));
    body.insert("pageId", idOrNull(s.pageId));
    body.insert("tab", s.tab ? Value(s.tab->toJson()) : Value());
    body.insert("inputTypes", Value(std::move(types)));
    body.insert("inputMetriqueIds", Value(std::move(ids)));
    body.insert("changedMetriques", Value(std::move(changed)));
    body.insert("workflowId", modelId);
    body.insert("createdBy", creator);
    body.insert("actionBy", creator);
    return body;
}

namespace {

bool hasStepRecord(const ProcessFormulaState &s)
{
    return s.process && s.stepIndex >= 0 && s.stepIndex < s.steps.size();
}

} // namespace

QCoro::Task<void> ProcessFormulaBloc::onUpdateProcess(const ProcessUpdateEvent &event)
{
    if (state().status != StatusEnum::changed && !event.force)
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
    m_saving.insert(processId, SaveRun{});

    ProcessFormulaState sent = state();
    std::optional<qint64> elementId = event.elementId;
    quint64 builtAt = m_changeSerial;
    std::optional<qint64> version;
    try {
        for (;;) {
            version = co_await saveOnce(std::move(sent), elementId, builtAt, version);
            const SaveRun run = m_saving.value(processId);
            if (!run.waiting)
                break;
            m_saving.insert(processId, SaveRun{});
            elementId = run.elementId;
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
        }
    } catch (...) {
        m_saving.remove(processId);
        throw;
    }
    m_saving.remove(processId);
}

QCoro::Task<std::optional<qint64>> ProcessFormulaBloc::saveOnce(ProcessFormulaState sent,
                                                                std::optional<qint64> elementId,
                                                                quint64 builtAt,
                                                                std::optional<qint64> version)
{
    const qint64 processId = sent.process->id;
    ValueMap body = toJson(sent);
    if (version)
        body.insert("version", *version);
    const MapKey queueKey(offline::dataKey(processId));
    // What waits in the queue now is sent with this body: the form shows the queued values.
    const std::optional<ValueMap> queuedBefore
            = offline::OfflineQueue(offline::kDataBox).get(queueKey);

    std::optional<Process> answer;
    bool unreachable = false;
    QString refusal;
    try {
        answer = co_await processRepository().updateProcess(body);
    } catch (const ApiError &e) {
        unreachable = e.isSocketError();
        refusal = QStringLiteral("status %1").arg(e.status());
    } catch (const std::exception &e) {
        // An answer that cannot be read: whether the server took the changes is unknown.
        refusal = QString::fromUtf8(e.what());
    }
    if (unreachable) {
        co_await keepOnDevice(std::move(body), sent, elementId, false);
        co_return std::nullopt;
    }
    if (!refusal.isEmpty()) {
        qCWarning(lcCore).noquote() << "The server refused the save of process" << processId
                                    << "(" + refusal + "); the changes stay on the device";
        // The changes stay in the form, in the process box and in the queue: the next save
        // that runs, or the replay, sends them with the whole value map.
        co_await keepOnDevice(std::move(body), sent, elementId, true);
        co_return std::nullopt;
    }

    // Each accepted save sends the change logs the process has waiting.
    add(LogSendingEvent{processId});

    const std::optional<qint64> answeredVersion = answer ? answer->version : std::nullopt;
    if (showsProcess(processId))
        emitState(mergeSaved(answer, sent, body, builtAt));
    co_await process_form::removeQueuedIfUnchanged(offline::kDataBox, queueKey, queuedBefore);
    co_return answeredVersion;
}

ProcessFormulaState ProcessFormulaBloc::mergeSaved(const std::optional<Process> &answer,
                                                   const ProcessFormulaState &sent,
                                                   const ValueMap &body, quint64 builtAt) const
{
    const ProcessFormulaState &now = state();
    std::optional<Process> merged = answer;
    if (merged)
        merged = withValues(*merged, mergeAnswer(now.rawData, sent.rawData, answer->rawData));
    ProcessFormulaState next = updateProcessAndSteps(merged, StatusEnum::updated);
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

ProcessFormulaState ProcessFormulaBloc::updateLocalState(std::optional<qint64> elementId) const
{
    const ProcessFormulaState &s = state();
    if (!s.process)
        return s;
    const QList<ProcessStep> steps
            = ProcessService::updateProcessSteps(s.process->processSteps, s.rawData);
    const Process local = withValues(*s.process, s.rawData, steps).derived(ProcessDisplayService());
    ProcessFormulaState next = updateProcessAndSteps(local, StatusEnum::updated);
    ValueMap values = next.rawData;
    if (elementId) {
        const Metric *element = next.groupMetrics.find(*elementId);
        if (element && element->dataType == u"gamme_de_releves")
            values = ProcessService::setActivityInstanceByMetricId(local.id, local.processSteps,
                                                                   *elementId, values, {});
    }
    next.stepMetrics = getStepMetrics(local.processSteps, next.groupMetrics);
    next.process = local;
    next.rawData = values;
    return next;
}

QCoro::Task<void> ProcessFormulaBloc::keepOnDevice(ValueMap body, ProcessFormulaState sent,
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
                        .derived(ProcessDisplayService());
    }
    const MapKey key(offline::dataKey(body.value("processId").toInt()));
    try {
        co_await process_form::putQueued(offline::kDataBox, key, std::move(body));
        co_await ProcessBox::putAwaited(MapKey(processId), std::move(local));
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "The changes of process" << processId
                           << "could not be kept on the device:" << e.what();
        if (Notify *n = notify())
            n->showSnackBar(uiText(u"Les modifications n'ont pas pu être enregistrées."),
                            NoticeKind::Error);
        if (showsProcess(processId))
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    if (refused) {
        if (Notify *n = notify())
            n->showSnackBar(uiText(u"Les modifications n'ont pas pu être enregistrées."),
                            NoticeKind::Error);
    }
    // Read again after the writes: the form shows what is kept, with whatever changed meanwhile.
    if (showsProcess(processId))
        emitState(updateLocalState(elementId).copyWith(
                {.status = refused ? StatusEnum::error : StatusEnum::updated}));
}

} // namespace tarvik
