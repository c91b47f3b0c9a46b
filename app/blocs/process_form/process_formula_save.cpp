#include "blocs/process_form/process_formula_bloc.h"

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

QList<qint64> idsOf(const Value &list)
{
    QList<qint64> out;
    for (const Value &v : list.toList()) {
        if (v.isInt())
            out.append(v.toInt());
    }
    return out;
}

} // namespace

void ProcessFormulaBloc::registerSaveHandlers()
{
    on<ProcessUpdateEvent>(&ProcessFormulaBloc::onUpdateProcess);
}

ValueMap ProcessFormulaBloc::toJson() const
{
    const ProcessFormulaState &s = state();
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

QCoro::Task<void> ProcessFormulaBloc::onUpdateProcess(const ProcessUpdateEvent &event)
{
    if (state().status != StatusEnum::changed && !event.force)
        co_return;
    // Without a process or a step record (a reset form) there is nothing to save.
    const ProcessFormulaState sent = state();
    if (!sent.process || sent.stepIndex < 0 || sent.stepIndex >= sent.steps.size())
        co_return;
    const qint64 processId = sent.process->id;
    const std::optional<qint64> elementId = event.elementId;
    const quint64 builtAt = m_changeSerial;
    ValueMap body = toJson();

    std::optional<Process> answer;
    try {
        answer = co_await processRepository().updateProcess(body);
    } catch (const ApiError &e) {
        if (e.isSocketError()) {
            saveOffline(std::move(body), sent, elementId);
            co_return;
        }
        qCWarning(lcCore).noquote() << "The server refused the save of process" << processId
                                    << "with status" << e.status();
        if (Notify *n = notify())
            n->showSnackBar(uiText(u"Les modifications n'ont pas pu être enregistrées."),
                            NoticeKind::Error);
        // The changes stay in the form; the next save sends them with the whole value map.
        if (showsProcess(processId))
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }

    // Each accepted save sends the change logs the process has waiting.
    add(LogSendingEvent{processId});

    // The form left the process meanwhile: the server has the changes, the form shows another.
    if (!showsProcess(processId))
        co_return;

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
    const QList<qint64> sentIds = idsOf(body.value("inputMetriqueIds"));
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
    emitState(std::move(next));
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

void ProcessFormulaBloc::saveOffline(ValueMap body, const ProcessFormulaState &sent,
                                     std::optional<qint64> elementId)
{
    const qint64 processId = sent.process->id;
    if (showsProcess(processId)) {
        const ProcessFormulaState local = updateLocalState(elementId);
        ProcessBox::instance().put(MapKey(processId), *local.process);
        body.insert("rawData", Value(local.rawData));
        emitState(local);
    } else {
        // Sent on leaving: the form shows another process now, so the copy stored for offline
        // work is rebuilt from what was sent.
        const Process local = withValues(*sent.process, sent.rawData,
                                         ProcessService::updateProcessSteps(
                                                 sent.process->processSteps, sent.rawData))
                                      .derived(ProcessDisplayService());
        ProcessBox::instance().put(MapKey(processId), local);
    }
    const MapKey key(offline::dataKey(body.value("processId").toInt()));
    offline::OfflineQueue(offline::kDataBox).put(key, std::move(body));
}

} // namespace tarvik
