/*
 * Creates child processes, loads the processes an element may take as parents, and assigns the
 * chosen ones. Each handler copies what it needs from the state before its first co_await, because
 * other handlers may publish while the request is out, and checks that the form still shows the
 * same process before it publishes a success. Creating and assigning are kept on the device when
 * the server cannot be reached; candidates are then read from the stored processes. Assigning
 * picks only among the candidates already in the state, so they must be loaded for that element
 * first.
 */
#include "blocs/process_form/process_formula_children.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_offline.h"
#include "blocs/process_form/process_formula_send.h"
#include "blocs/shell/user_service.h"
#include "config/api_client.h"
#include "core/log.h"
#include "repositories/process_repository.h"
#include "services/activity/activity_service.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_assign_workflow_service.h"
#include "services/process/process_service.h"
#include "storages/process_boxes.h"

namespace tarvik {

namespace {

const char *const kChildColor = "#0478B2";

// Noted before a request and compared after it. Two empty results compare equal, so a form that
// had no process and still has none counts as unchanged.
std::optional<qint64> openProcessId(const ProcessFormulaState &s)
{
    return s.process ? std::optional<qint64>(s.process->id) : std::nullopt;
}

// The parent the server is told about, and the local copy records: the one the sender named,
// else the process the child is created from.
std::optional<qint64> childParent(const SubProcessCreateEvent &event,
                                  const std::optional<qint64> &openId)
{
    // With process 7 open, an event naming 12 gives 12 and an event naming none gives 7; with
    // neither, the child has no parent.
    return event.parentId ? event.parentId : openId;
}

// Shared by the request and the offline copy, so that both carry the equipment in the same shape.
ValueMap equipmentDefault(const Value &equipmentId)
{
    return ValueMap{{"equipmentId", equipmentId}};
}

// The child as the form stores it: on the board the form was opened from, under its parent.
Process storedChild(const Process &created, const std::optional<qint64> &pageId,
                    const std::optional<qint64> &parentId)
{
    // Both ids are the ones noted before the request, whatever the created process itself carries.
    Process::Changes c;
    c.pageId = pageId;
    c.parentId = parentId;
    return created.copyWith(c);
}

// A choice may be one value or several: null gives no ids, a list is taken as it is, and a lone 5
// becomes a list holding 5.
QList<Value> chosenIds(const Value &chosen)
{
    if (chosen.isNull())
        return {};
    if (chosen.isList())
        return chosen.toList();
    return {chosen};
}

} // namespace

using process_form::SendEnding;
using process_form::sendOrQueue;
using process_form::SendOutcome;
using process_form::sendToServer;

ProcessFormChildren::ProcessFormChildren(ProcessFormContext &form) : ProcessFormArea(form)
{
    // Registered with the default concurrent processing: a second event can start while an earlier
    // one waits for the server, so no handler may assume the state stood still.
    on(&ProcessFormChildren::onCreateSubProcess);
    on(&ProcessFormChildren::onGetParentProcesses);
    on(&ProcessFormChildren::onAssignProcesses);
}

QCoro::Task<void> ProcessFormChildren::onCreateSubProcess(const SubProcessCreateEvent &event)
{
    emitState(state().copyWith({.status = StatusEnum::loading, .route = QString()}));

    // This reference is read only up to the request; what is needed later is copied into the
    // locals below.
    const ProcessFormulaState &s = state();
    const std::optional<qint64> openId = openProcessId(s);
    const std::optional<qint64> pageId = s.pageId;
    // One below the open process: a parent at level 2 gives 3, and without an open process the
    // child is at level 1.
    const qint64 level = s.process ? s.process->level + 1 : 1;
    const std::optional<qint64> parentId = childParent(event, openId);
    // Read once, so the request and the offline copy carry the same start date even if midnight
    // passes while the server is awaited.
    const QString today = clock().now().date().toString(QStringLiteral("yyyy-MM-dd"));
    const Value captures = event.captures ? Value(*event.captures) : Value();

    // The process itself goes under new_process; captures, the parent and the default value sit
    // beside it in the body.
    ValueMap fields;
    fields.insert("tableauId", orNull(pageId));
    fields.insert("description", QString());
    fields.insert("processModeleId", event.workflowModelId);
    fields.insert("color", kChildColor);
    fields.insert("dateDebut", today);
    fields.insert("dateFin", Value());
    fields.insert("origin", event.origin);
    fields.insert("commentaire", QString());
    fields.insert("niveau", level);
    fields.insert("idx", 0);
    ValueMap body;
    if (event.equipmentId)
        body.insert("defaultValue", equipmentDefault(*event.equipmentId));
    body.insert("new_process", Value(std::move(fields)));
    body.insert("captures", captures);
    body.insert("parent_id", orNull(parentId));

    // Filled only by the fallback below; it stays empty when the server answers.
    std::optional<Process> local;
    const SendOutcome<std::optional<Process>> sent = co_await sendOrQueue(
            processRepository().createProcess(std::move(body)), offline::kCreationBox, [&] {
                // The same values as the request, but in one flat map: the parent is parentId here
                // and parent_id in the body. A key changed in one of the two has to be looked at
                // in the other.
                ValueMap map;
                if (event.equipmentId)
                    map.insert("defaultValue", equipmentDefault(*event.equipmentId));
                map.insert("tableauId", orNull(pageId));
                map.insert("processModeleId", event.workflowModelId);
                map.insert("color", kChildColor);
                map.insert("dateDebut", today);
                map.insert("dateFin", Value());
                map.insert("commentaire", QString());
                map.insert("idx", 0);
                map.insert("origin", event.origin);
                map.insert("niveau", level);
                map.insert("parentId", orNull(parentId));
                map.insert("captures", captures);
                // Captured readings name the equipment the child is about.
                if (captures.isList() && !captures.toList().isEmpty())
                    map.insert("defaultValue",
                               equipmentDefault(captures.toList().first()["refer_equipement_id"]));
                // This can come back empty although the fallback ran to its end, so the queued
                // case below still has to test it.
                local = ProcessService::createProcess(
                        boxes().creation(), std::move(map),
                        UserService::getUser(boxes().authentication), clock(),
                        ActivityService::offlineMaker(boxes().instances));
            });
    // Each ending that leaves no child publishes the error and returns. Only queued and answered
    // go on, and only once their process is known to exist.
    switch (sent.ending) {
    case SendEnding::refused:
        qCWarning(lcLogicProcess) << "Child process of model" << event.workflowModelId
                                  << "not created, status" << sent.error->status();
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    case SendEnding::notKept:
        qCWarning(lcStore).noquote() << "Child process of model" << event.workflowModelId
                                     << "not kept on the device:" << sent.reason;
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    case SendEnding::queued:
        if (!local) {
            qCWarning(lcLogicProcess) << "Child process of model" << event.workflowModelId
                                      << "not created offline: the model is not stored";
            emitState(state().copyWith({.status = StatusEnum::error}));
            co_return;
        }
        break;
    case SendEnding::answered:
        // An answer can arrive without a process in it; that counts as a failure too.
        if (!sent.answer) {
            qCWarning(lcLogicProcess)
                    << "The server created no child process of model" << event.workflowModelId;
            emitState(state().copyWith({.status = StatusEnum::error}));
            co_return;
        }
        break;
    // Takes the endings not named above, such as an answer that could not be read.
    default:
        qCWarning(lcLogicProcess).noquote() << "Child process of model" << event.workflowModelId
                                            << "not created:" << sent.reason;
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    // Whichever is picked holds a value here, since both empty cases returned inside the switch;
    // the dereference below relies on that.
    const std::optional<Process> &created = sent.ending == SendEnding::queued ? local : sent.answer;

    const Process child = storedChild(*created, pageId, parentId);
    // Stored before the check that follows, so the device has the child even when the form no
    // longer shows the process it was created from.
    boxes().processes.add(child);
    // The form left the process meanwhile: the child exists, but is not this form's to open.
    if (openProcessId(state()) != openId)
        co_return;
    // The child opens in place of this form: what was changed here and not yet saved goes now,
    // with the step it was changed on.
    add(ProcessUpdateEvent{false, std::nullopt});
    // Has to come after the update event is added: stepIndex goes back to 0 here, and the unsaved
    // changes belong to the step shown until now. The open process is left in place; the child is
    // named only by subProcessId.
    emitState(state().copyWith({.stepIndex = 0,
                                .status = StatusEnum::created,
                                .subProcessId = child.id,
                                .route = event.route}));
}

QCoro::Task<void> ProcessFormChildren::onGetParentProcesses(const ProcessParentGetEvent &event)
{
    const qint64 elementId = event.elementId;
    const ProcessFormulaState &s = state();
    // A loaded list is reused as it is. An empty one counts as not loaded, so an element without
    // candidates asks the server again on its next event.
    if (!s.parentProcesses.value(elementId).isEmpty())
        co_return;
    // An element offers parents only when its configuration names a workflow and at least one
    // step; otherwise the handler ends without touching the state.
    const Metric *found = s.groupMetrics.find(elementId);
    if (!found || !found->config || !found->config->workflowId || !found->config->stepIds
        || found->config->stepIds->isEmpty())
        co_return;
    // A copy, because the pointer leads into the state's element map, which may be replaced during
    // the request, and the offline path reads the element afterwards.
    const Metric element = *found;
    const std::optional<qint64> openId = openProcessId(s);
    const std::optional<qint64> pageId = s.pageId;

    // With process 7 open the list is [7]; with none open it is sent empty.
    ValueList exclude;
    if (openId)
        exclude.append(*openId);
    ValueMap query;
    query.insert("tableauId", orNull(pageId));
    query.insert("workflowId", *element.config->workflowId);
    query.insert("stepIds", Value(*element.config->stepIds));
    query.insert("excludeIds", Value(std::move(exclude)));
    // Only the first 50 candidates are requested; no further page is loaded here.
    query.insert("offset", 0);
    query.insert("limit", 50);
    query.insert("useNameFromControl", 1);

    const SendOutcome<QList<Process>> sent
            = co_await sendToServer(processRepository().getParentProcesses(std::move(query)));
    QList<Process> candidates = sent.answer;
    if (sent.ending == SendEnding::refused) {
        qCWarning(lcLogicProcess) << "Parent candidates of element" << elementId
                                  << "not loaded, status" << sent.error->status();
        // A form that has moved to another process is not shown the error of a request made for
        // the previous one.
        if (openProcessId(state()) == openId)
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    // Leaves the handler as an exception, unlike a refusal, which becomes the error status.
    if (sent.ending == SendEnding::unreadable)
        sent.rethrow();
    if (sent.ending == SendEnding::unreachable) {
        // Without a page nothing is offered offline, and the state stays as it was.
        if (!pageId)
            co_return;
        candidates = ProcessAssignWorkflowService::getProcesses(boxes().processes, element);
        // As the server does: a process is never offered as its own parent.
        candidates.removeIf([&openId](const Process &p) { return openId && p.id == *openId; });
    }

    // Candidates of another process's element are not this form's.
    if (openProcessId(state()) != openId)
        co_return;
    // Taken from the state as it is now, not from before the request: if elements 4 and 9 load at
    // the same time, the later answer must not drop the list of the earlier one.
    QMap<qint64, QList<Process>> all = state().parentProcesses;
    all.insert(elementId, std::move(candidates));
    emitState(state().copyWith({.parentProcesses = std::move(all)}));
}

QCoro::Task<void> ProcessFormChildren::onAssignProcesses(const ProcessAssignEvent &event)
{
    const qint64 elementId = event.elementId;
    const QList<Value> ids = chosenIds(event.chosen);
    const ProcessFormulaState &s = state();
    const std::optional<Process> open = s.process;
    const QList<Process> candidates = s.parentProcesses.value(elementId);

    // The result follows the order of the candidates, and ids that match none are dropped:
    // choosing 3 and 8 among candidates 3 and 5 assigns only 3. An empty choice is still sent,
    // with an empty list of parents.
    QList<Process> chosen;
    ValueList parents;
    for (const Process &p : candidates) {
        if (ids.contains(Value(p.id))) {
            chosen.append(p);
            parents.append(p.toJson());
        }
    }
    ValueMap body;
    body.insert("tableauId", orNull(s.pageId));
    body.insert("parents", Value(std::move(parents)));
    body.insert("process", open ? Value(open->toJson()) : Value());
    body.insert("metricId", elementId);

    // Without candidates the chosen ids name no process: nothing can be sent.
    if (candidates.isEmpty()) {
        qCWarning(lcLogicProcess) << "Parents of element" << elementId
                                  << "not assigned: no candidates are loaded";
        emitState(state().copyWith(
                {.status = StatusEnum::error, .assignedProcesses = QList<Process>()}));
        co_return;
    }
    // The previous assignment is cleared while this one runs, so a failure does not leave it
    // looking like the result.
    emitState(state().copyWith(
            {.status = StatusEnum::loading, .assignedProcesses = QList<Process>()}));
    const std::optional<qint64> openId = open ? std::optional<qint64>(open->id) : std::nullopt;

    // The body is copied into the request, not moved as in the creation, because the fallback
    // queues the same map.
    const SendOutcome<QList<Process>> sent = co_await sendOrQueue(
            processRepository().assignProcesses(body), offline::kCacheBox, [&] {
                // An assignment is queued under the id of a process, so without one there is
                // nothing to keep; returning false ends in the unreachable case below.
                if (!open)
                    return false;
                ProcessAssignWorkflowService::queueAssignment(open->id, elementId, body);
                return true;
            });
    switch (sent.ending) {
    case SendEnding::answered:
        break;
    // This ending needs the fallback to have passed its check for an open process, so `open` holds
    // a value here.
    case SendEnding::queued:
        showAssignedOffline(*open, chosen);
        co_return;
    case SendEnding::unreachable:
        qCWarning(lcLogicProcess) << "Parents of element" << elementId
                                  << "not assigned offline: no process is open";
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    case SendEnding::notKept:
        qCWarning(lcStore).noquote()
                << "Parents of element" << elementId << "not kept on the device:" << sent.reason;
        if (showsProcess(open->id))
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    case SendEnding::refused:
        qCWarning(lcLogicProcess) << "Parents of element" << elementId << "not assigned, status"
                                  << sent.error->status();
        if (openProcessId(state()) == openId)
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    case SendEnding::unreadable:
        qCWarning(lcLogicProcess).noquote()
                << "Parents of element" << elementId << "not assigned:" << sent.reason;
        if (openProcessId(state()) == openId)
            emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    QList<Process> answer = sent.answer;

    // Stored whatever the form shows by now. This is a second wait, which is why the check on the
    // open process comes after it and not before.
    if (!answer.isEmpty())
        co_await boxes().processes.addAll(answer);
    if (openProcessId(state()) != openId)
        co_return;
    // Starts from the form's current process and takes only parentId from the answer, so values
    // changed during the request are kept. If the answer does not contain this process, no parent
    // is set from it.
    std::optional<Process> updated = state().process;
    if (updated) {
        Process::Changes c;
        c.isForceUpdate = true;
        for (const Process &p : answer) {
            if (p.id == updated->id) {
                c.parentId = p.parentId;
                break;
            }
        }
        updated = updated->copyWith(c);
    }
    emitState(state().copyWith({.process = std::move(updated),
                                .status = StatusEnum::assigned,
                                .assignedProcesses = std::move(answer)}));
}

void ProcessFormChildren::showAssignedOffline(const Process &sent, const QList<Process> &chosen)
{
    // The newest copy of the process gets the parents: the form's while it shows it, else the
    // stored one, which saves made meanwhile may have changed.
    const bool shown = showsProcess(sent.id);
    // Nothing in this method waits, so `shown` stays true to the state until the end, and the
    // process read from the state there is certain to be set.
    std::optional<Process> base = shown ? state().process : boxes().processes.get(MapKey(sent.id));
    // Neither shown nor stored any more: the copy taken when the assignment was sent is the last
    // one left.
    if (!base)
        base = sent;
    // An empty choice is handed over as no list at all, not as an empty one.
    const QList<Process> assigned = ProcessAssignWorkflowService::assignProcesses(
            boxes().processes, *base, chosen.isEmpty() ? std::nullopt : std::optional(chosen));
    if (!shown)
        return;
    // The form shows the parent the stored copy now has, none included.
    Process::Changes c;
    c.isForceUpdate = true;
    // With process 7 sent, only the entry with id 7 decides the parent shown; the other processes
    // returned are published in assignedProcesses.
    for (const Process &p : assigned) {
        if (p.id == sent.id) {
            c.parentId = p.parentId;
            break;
        }
    }
    emitState(state().copyWith({.process = state().process->copyWith(c),
                                .status = StatusEnum::assigned,
                                .assignedProcesses = assigned}));
}

} // namespace tarvik
