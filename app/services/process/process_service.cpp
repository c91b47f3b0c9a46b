/*
 * Creates processes and validates steps locally, putting each request in an offline queue and
 * returning the resulting process to the caller. Creation picks a local id, fills the form values
 * from the request, works out which steps and elements are hidden, then builds the process from
 * those results. Validation queues its entry first and then marks the step on a copy of the
 * process. The queues and the instance box are written here, while the process itself is only
 * returned. Later steps of creation use the id and values of earlier ones, so their order matters.
 */
#include "services/process/process_service.h"

#include "core/log.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/process/process_status_service.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"

#include <algorithm>

namespace tarvik {

namespace {

// The pointer leads into the step's own list, so it is valid only while that step lives unchanged.
// Null means no list or no match.
const Metric *firstOfType(const ProcessStep &step, const char *type)
{
    if (!step.metrics)
        return nullptr;
    for (const Metric &m : *step.metrics) {
        if (m.dataType == QLatin1String(type))
            return &m;
    }
    return nullptr;
}

// Links the instance under the routine element's value, by step id.
void linkInstance(ActivityInstanceBox &instances, ValueMap &values, const Metric &routine,
                  const ProcessStep &step, const ActivityInstance &instance)
{
    instances.put(MapKey(instance.id), instance);
    const MapKey key(QString::number(routine.id));
    // The existing map is extended, not replaced, so links of other steps survive: {3: 900} plus
    // instance 901 for step 4 becomes {3: 900, 4: 901}.
    ValueMap byStep = values.value(key).toMap();
    byStep.insert(MapKey(QString::number(step.id)), instance.id);
    values.insert(key, Value(std::move(byStep)));
}

// Fails on empty text, on stray characters and on numbers beyond 64 bits; out is then 0 and must
// not be used.
bool wholeNumber(const QString &text, qint64 &out)
{
    bool ok = false;
    out = text.toLongLong(&ok);
    return ok;
}

} // namespace

// Stored ids 12 and 40 give 1040, an empty box gives 1. The result depends on the box alone, so
// two calls with no process stored in between return the same id.
qint64 ProcessService::maxId(const ProcessBox &processes)
{
    qint64 max = -1;
    bool any = false;
    for (const Process &p : processes.getProcessList()) {
        max = any ? std::max(max, p.id) : p.id;
        any = true;
    }
    return any ? max + 1000 : 1;
}

// Numbers run separately for each workflow: with "3", "A4" and "11" stored, the next is "12",
// because "A4" is skipped. A workflow with no usable number starts at "1".
QString ProcessService::maxNumber(const ProcessBox &processes, qint64 workflowId)
{
    std::optional<qint64> max;
    for (const Process &p : processes.getProcessList()) {
        if (p.workflow.id != workflowId)
            continue;
        qint64 n = 0;
        if (!wholeNumber(p.number, n)) {
            // Left to us: a number that is not whole takes no part in the numbering.
            qCWarning(lcData) << "process" << p.id << "has a number that is not whole";
            continue;
        }
        max = max ? std::max(*max, n) : n;
    }
    return max ? QString::number(*max + 1) : QStringLiteral("1");
}

// The minute is read once, so distinct step ids give distinct detail ids within a call: at minute
// 42, step 100 gets 142. The hidden flag is copied, so the steps should already have been through
// updateProcessSteps.
QList<ProcessDetail> ProcessService::createProcessDetails(const QList<ProcessStep> &steps,
                                                          const Clock &clock)
{
    const int minute = clock.now().time().minute();
    QList<ProcessDetail> out;
    for (const ProcessStep &s : steps) {
        ProcessDetail d;
        d.id = minute + s.id;
        d.isValid = false;
        d.indice = s.ordre;
        d.etape = s;
        d.hidden = s.hidden;
        out.append(d);
    }
    return out;
}

// Temp with 21 and Modes with the list a, b give "Temp : 21/Modes : a, b". Null and empty values
// are left out; if that removes them all, the result is an empty string, while nullopt is kept for
// an empty list.
std::optional<QString> ProcessService::getCaptureValue(const ValueList &captures)
{
    if (captures.isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const Value &c : captures) {
        const Value &v = c["value"];
        if (v.isNull() || (v.isText() && v.toText().isEmpty()))
            continue;
        QString text;
        if (v.isList()) {
            QStringList items;
            for (const Value &item : v.toList())
                items.append(item.textForm());
            text = items.join(QStringLiteral(", "));
        } else {
            text = v.textForm();
        }
        parts.append(c["releve"].textForm() + QStringLiteral(" : ") + text);
    }
    return parts.join(QLatin1Char('/'));
}

// Works on a copy of values and makes three independent additions per step: the activity instance,
// the equipment with its captures, and the creation date. An entry already present under the same
// element id is overwritten.
ValueMap ProcessService::fillInputRelation(ActivityInstanceBox &instances,
                                           const EquipmentBox &equipment, qint64 processId,
                                           const QList<ProcessStep> &steps, const ValueMap &values,
                                           const ValueMap &map,
                                           const ActivityInstanceMaker &makeInstance)
{
    ValueMap out = values;
    const Value &capturesValue = map.value("captures");
    const bool hasCaptures = capturesValue.isList() && !capturesValue.toList().isEmpty();
    const Value &createDate = map.value("createDate");
    for (const ProcessStep &step : steps) {
        const ValueMap config = getStepConfig(step.config);
        const Value &activityId = config.value("gammeActivityId");
        if (config.value("isGammeDeReleves").toBool() && activityId.isInt()) {
            const Metric *routine = firstOfType(step, "etape_gamme_releves");
            const std::optional<ActivityInstance> instance = makeInstance
                    ? makeInstance(activityId.toInt(),
                                   routine ? std::optional(routine->id) : std::nullopt, processId,
                                   step.id)
                    : std::nullopt;
            // The link is stored under the routine element's id, so without that element the
            // instance is not put in the box. An unset maker gives no instance.
            if (routine && instance)
                linkInstance(instances, out, *routine, step, *instance);
        }
        if (hasCaptures) {
            const ValueList &captures = capturesValue.toList();
            // The first capture names the equipment for the whole list.
            const Value equipmentId = captures.first()["refer_equipement_id"];
            if (const Metric *picker = firstOfType(step, "equipment_picker"))
                out.insert(MapKey(QString::number(picker->id)), equipmentId);
            if (const Metric *summary = firstOfType(step, "releves_picker")) {
                // An equipment that is not found leaves the name empty, so the text then starts
                // with ": ".
                QString name;
                if (equipmentId.isInt()) {
                    if (const auto e = equipment.get(MapKey(equipmentId.toInt())))
                        name = e->name;
                }
                out.insert(MapKey(QString::number(summary->id)),
                           name + QStringLiteral(": ")
                                   + getCaptureValue(captures).value_or(QString()));
            }
        }
        if (createDate.isText() && step.metrics) {
            // Keeps what stands before the first space, which drops a time of day; text without a
            // space stays whole.
            const QString date = createDate.toText().section(QLatin1Char(' '), 0, 0);
            for (const Metric &m : *step.metrics) {
                if (m.dataType == u"date_field" && m.config && m.config->automatique)
                    out.insert(MapKey(QString::number(m.id)), date);
            }
        }
    }
    return out;
}

// Recomputes the hidden flags on copies, replacing whatever the steps carried before. The values
// must be filled beforehand, since the conditions are tested against them.
QList<ProcessStep> ProcessService::updateProcessSteps(const QList<ProcessStep> &steps,
                                                      const ValueMap &values)
{
    QList<ProcessStep> out;
    for (const ProcessStep &step : steps) {
        ProcessStep s = step;
        const Value &d = getStepConfig(step.config).value("displayCondition");
        bool hidden = false;
        if (d.isMap() && !d["id"].isNull()) {
            const Value &v = values.value(MapKey(d["id"].textForm()));
            // With condition 3, the step shows when the value is 3 or a list such as [1, 3], and
            // hides when it is 4.
            const bool shown
                    = (v.isList() && v.toList().contains(d["condition"])) || v == d["condition"];
            hidden = !shown;
        }
        s.hidden = hidden;
        if (step.metrics) {
            QList<Metric> metrics;
            for (const Metric &m : *step.metrics) {
                Metric copy = m;
                bool hide = false;
                if (m.config && m.config->affichageCondition
                    && !m.config->affichageCondition->isEmpty()) {
                    const ValueMap &c = *m.config->affichageCondition;
                    const Value &shownFor = c.value("affichees");
                    const Value &target = c.value("cible");
                    // Here the list is on the condition's side: the target's value has to be one
                    // of affichees. An incomplete condition or an empty list leaves the element
                    // shown.
                    if (!shownFor.isNull() && !target.isNull() && shownFor.isList()
                        && !shownFor.toList().isEmpty())
                        hide = !shownFor.toList().contains(values.value(MapKey(target.textForm())));
                }
                copy.hidden = hide;
                metrics.append(copy);
            }
            s.metrics = metrics;
        }
        out.append(s);
    }
    return out;
}

// Serves the first routine step whose element metricId holds a whole activity id, then returns,
// even if no instance could be linked. Without such a step the values come back unchanged.
ValueMap ProcessService::setActivityInstanceByMetricId(ActivityInstanceBox &instances,
                                                       qint64 processId,
                                                       const QList<ProcessStep> &steps,
                                                       qint64 metricId, const ValueMap &values,
                                                       const ActivityInstanceMaker &makeInstance)
{
    ValueMap out = values;
    for (const ProcessStep &step : steps) {
        if (!getStepConfig(step.config).value("isGammeDeReleves").toBool() || !step.metrics)
            continue;
        std::optional<qint64> activity;
        for (const Metric &m : *step.metrics) {
            if (m.id == metricId && m.dataType == u"gamme_de_releves") {
                const Value &a = values.value(MapKey(QString::number(m.id)));
                if (a.isInt())
                    activity = a.toInt();
                break;
            }
        }
        if (!activity)
            continue;
        const Metric *routine = firstOfType(step, "etape_gamme_releves");
        const std::optional<ActivityInstance> instance = makeInstance
                ? makeInstance(*activity, routine ? std::optional(routine->id) : std::nullopt,
                               processId, step.id)
                : std::nullopt;
        if (routine && instance)
            linkInstance(instances, out, *routine, step, *instance);
        return out;
    }
    return out;
}

// Returns nullopt before anything is queued when the model id is not an integer or its workflow is
// not stored. The caller has to store the returned process, or the next creation reuses its id and
// possibly its number.
std::optional<Process> ProcessService::createProcess(const ProcessCreationBoxes &boxes,
                                                     ValueMap map, const std::optional<User> &user,
                                                     const Clock &clock,
                                                     const ActivityInstanceMaker &makeInstance)
{
    const Value &modelId = map.value("processModeleId");
    if (!modelId.isInt())
        return std::nullopt;
    const std::optional<Workflow> workflow = boxes.workflows.get(MapKey(modelId.toInt()));
    if (!workflow)
        return std::nullopt;
    // Chosen first because the instances, the queue key and the process all share this id.
    const qint64 localId = maxId(boxes.processes);
    const ValueMap values = fillInputRelation(boxes.instances, boxes.equipment, localId,
                                              workflow->etapes, {}, map, makeInstance);
    const QList<ProcessStep> steps = updateProcessSteps(workflow->etapes, values);
    // Both fields go into the map before it is queued, so that the queued request carries them.
    map.insert("processId", localId);
    map.insert(offline::kCreationKeyField, offline::newCreationKey());
    offline::OfflineQueue(offline::kCreationBox).put(MapKey(offline::creationKey(localId)), map);

    Process p;
    p.id = localId;
    p.workflow = *workflow;
    p.number = maxNumber(boxes.processes, workflow->id);
    if (map.value("dateDebut").isText())
        p.startDate = map.value("dateDebut").toText();
    if (map.value("tableauId").isInt())
        p.pageId = map.value("tableauId").toInt();
    p.version = 0;
    p.processDetails = createProcessDetails(steps, clock);
    p.processSteps = steps;
    p.etatEtapes = ValueList();
    p.gammeImages = ValueList();
    p.usersPointedGamme = ValueList();
    p.references = QList<Metric>();
    p.processValidators = QList<std::optional<User>>();
    p.rawData = values;
    p.signatures = SignatureGroups();
    p.lastStatus = ValueMap();
    p.level = 0;
    p.isGammeDeReleves = false;
    p.totalPage = 0;
    p.idx = 0;
    p.userCreated = user;
    p.lastUpdatedUser = user;
    return p.derived(ProcessDisplayService({boxes.workflows, boxes.tabs}));
}

// The entry is queued before the local update, so it stays queued even when the process or step is
// not found and nullopt is returned.
std::optional<Process> ProcessService::validateProcess(const ProcessStatusBoxes &boxes,
                                                       const OfflineValidationFrame &frame,
                                                       ValueMap body)
{
    auto [key, entry] = validationEntry(std::move(body));
    // Read before the entry is moved into the queue.
    const qint64 stepId = entry.value("stepId").toInt();
    offline::OfflineQueue(offline::kActionBox).put(std::move(key), std::move(entry));
    return validateLocally(boxes, frame, stepId);
}

std::pair<MapKey, ValueMap> ProcessService::validationEntry(ValueMap body)
{
    const Value &tab = body.value("tab");
    std::optional<QString> tabId;
    if (tab.isMap() && !tab["id"].isNull())
        tabId = tab["id"].textForm();
    // The ids and the tab id are copied out first, as the body is changed and then moved into the
    // result.
    const qint64 processId = body.value("id").toInt();
    const qint64 stepId = body.value("stepId").toInt();
    body.insert("actionType", "validated");
    return {MapKey(offline::validationKey(processId, stepId, tabId)), std::move(body)};
}

// A step split by tabs becomes valid only once each tab of the frame has an entry that is not
// obsolete. With tabs 1, 2 and 3 and an entry for 1, validating 2 records it but leaves the step
// open; validating 3 then completes it.
std::optional<Process> ProcessService::validateLocally(const ProcessStatusBoxes &boxes,
                                                       const OfflineValidationFrame &frame,
                                                       qint64 stepId)
{
    if (!frame.process)
        return std::nullopt;
    const Process &p = *frame.process;
    const ProcessStep *step = nullptr;
    for (const ProcessStep &s : p.processSteps) {
        if (s.id == stepId) {
            step = &s;
            break;
        }
    }
    if (!step)
        return std::nullopt;

    ValueList etats = p.etatEtapes.value_or(ValueList());
    const bool multiTab = getStepConfig(step->config).value("isPrestataire").toBool();
    bool complete = true;
    if (multiTab && frame.tab) {
        ValueMap entry;
        entry.insert("tab", frame.tab->toJson());
        entry.insert("etapeId", stepId);
        entry.insert("obsolete", false);
        // Added before the scan so that the tab being validated counts as well.
        etats.append(Value(std::move(entry)));
        for (const ValueMap &t : frame.tabs) {
            const bool done = std::any_of(etats.cbegin(), etats.cend(), [&](const Value &e) {
                return e["tab"]["id"] == t.value("id") && !e["obsolete"].toBool();
            });
            if (!done) {
                complete = false;
                break;
            }
        }
    }

    Process::Changes changes;
    changes.etatEtapes = etats;
    if (!multiTab || !frame.tab || complete) {
        QList<ProcessDetail> details = p.processDetails;
        for (ProcessDetail &d : details) {
            if (d.etape && d.etape->id == stepId) {
                ProcessDetail::Changes valid;
                valid.isValid = true;
                d = d.copyWith(valid);
                // Assigned after d is replaced, because details is copied here; setting it earlier
                // would lose the new flag.
                changes.processDetails = details;
                break;
            }
        }
    }
    // Derivation comes after copyWith so that it works from the new entries and details; the
    // frame's process stays as it was.
    return p.copyWith(changes).derived(ProcessDisplayService(boxes));
}

} // namespace tarvik
