/*
 * Finds elements of a process and follows pointer elements to what they stand for. A hop looks a
 * target id up in the process's references, and both chain walks remember the ids they met.
 * getTemplate returns the plain element at the end of a chain, while parsePointer carries the
 * pointer's identity along and returns a merged element. getInferType builds on getTemplate, so
 * searches by type also find pointers. getJsonValue hands pointers to the getter strategies and
 * reads other elements from the tab or the value map.
 */
#include "services/process/pointer/control_box_utils.h"

#include "core/log.h"
#include "services/process/pointer/pointer_strategies.h"
#include "storages/process_boxes.h"

#include <QSet>

namespace tarvik {

namespace {

const QString kPointer = QStringLiteral("pointer_field");

bool isPointer(const Metric &m)
{
    return m.dataType == kPointer;
}

void logCycle(const Process &process, qint64 pointerId, qint64 repeatedId)
{
    qCWarning(lcData).nospace() << "process " << process.id << ": the pointer chain of element "
                                << pointerId << " comes back to element " << repeatedId
                                << "; read as having no target";
}

// The first match in step order wins. When it is a pointer, the pointer itself is returned and not
// its target, so a caller that reads by id reads under the pointer's id.
std::optional<Metric> firstOfInferType(const Process &process, const QString &type)
{
    for (const Metric &m : ControlBoxUtils::getControls(process)) {
        if (ControlBoxUtils::getInferType(process, m) == type)
            return m;
    }
    return std::nullopt;
}

} // namespace

std::optional<Metric> PointerUtils::getTarget(const Process &process, const Metric &control)
{
    if (!control.config || !control.config->targetId || !process.references)
        return std::nullopt;
    for (const Metric &ref : *process.references) {
        if (ref.id == *control.config->targetId)
            return ref;
    }
    return std::nullopt;
}

std::optional<Metric> PointerUtils::getTemplate(const Process &process, const Metric &control)
{
    // Holds the start element from the outset, so a chain that returns to it is caught. For
    // pointers 5 -> 7 -> 5 the set is {5}, then {5, 7}, and meeting 5 again ends the walk with no
    // template.
    QSet<qint64> seen{control.id};
    std::optional<Metric> current = getTarget(process, control);
    while (current && isPointer(*current)) {
        if (seen.contains(current->id)) {
            logCycle(process, control.id, current->id);
            return std::nullopt;
        }
        seen.insert(current->id);
        current = getTarget(process, *current);
    }
    return current;
}

Process PointerUtils::getTargetProcess(const Process &process, const Metric &control)
{
    if (!control.config || !control.config->workflowExteriorWorkflow || !process.parentId)
        return process;
    // Only the direct parent is tried, not its ancestors. If it is not stored or belongs to
    // another workflow, the process itself is returned, so callers have a process to read in every
    // case.
    std::optional<Process> parent = ProcessBox::instance().get(MapKey(*process.parentId));
    if (parent && parent->workflow.id == *control.config->workflowExteriorWorkflow)
        return *parent;
    return process;
}

QList<Metric> ControlBoxUtils::getControls(const Process &process)
{
    QList<Metric> out;
    for (const ProcessStep &s : process.processSteps) {
        if (s.metrics)
            out.append(*s.metrics);
    }
    return out;
}

QString ControlBoxUtils::getInferType(const Process &process, const Metric &control)
{
    if (!isPointer(control))
        return control.dataType.value_or(QString());
    const std::optional<Metric> t = PointerUtils::getTemplate(process, control);
    return t ? t->dataType.value_or(QString()) : QString();
}

std::optional<Metric> ControlBoxUtils::getGlobalEquipmentControl(const Process &process)
{
    return firstOfInferType(process, QStringLiteral("equipment_picker"));
}

std::optional<Metric> ControlBoxUtils::getGlobalArticleControl(const Process &process)
{
    return firstOfInferType(process, QStringLiteral("article_picker"));
}

bool ControlBoxUtils::isSameStep(const Process &process, const Metric &target,
                                 const Metric &control)
{
    for (const ProcessStep &s : process.processSteps) {
        if (!s.metrics)
            continue;
        // Both flags are gathered over the whole step before answering, because the target may
        // come after the control in it.
        bool holdsControl = false;
        bool holdsTarget = false;
        for (const Metric &m : *s.metrics) {
            holdsControl = holdsControl || m.id == control.id;
            holdsTarget = holdsTarget || m.id == target.id;
        }
        if (holdsControl)
            return holdsTarget;
    }
    return false;
}

std::optional<Metric> ControlBoxUtils::parsePointer(const Metric &control, const Process &process)
{
    QSet<qint64> seen{control.id};
    Metric pointer = control;
    for (;;) {
        const std::optional<Metric> target = PointerUtils::getTarget(process, pointer);
        if (!target)
            return std::nullopt;
        // The id stays the first pointer's while the target moves on, so for 5 -> 7 -> 9 the key
        // is "5-7" after the first hop and "5-9" at the end.
        const QString key = QStringLiteral("%1-%2").arg(pointer.id).arg(target->id);
        // A signature target ends the walk before the merge: the result keeps the fields gathered
        // so far, with only the key and the type replaced.
        if (target->dataType == u"signature_field") {
            Metric::Changes c;
            c.key = key;
            c.dataType = QStringLiteral("signatory");
            return pointer.copyWidth(c);
        }
        Metric::Changes c;
        // An origin already set is handed on, so after several hops it still names the starting
        // pointer and not a merged element from the middle of the chain.
        c.origin = pointer.origin ? pointer.origin : std::make_shared<const Metric>(pointer);
        c.key = key;
        c.name = pointer.name;
        c.id = pointer.id;
        if (target->config) {
            MetricConfig::Changes cc;
            // Taken from the pointer, with unset read as false, so the target's own flag does not
            // carry over.
            cc.isModify = pointer.config ? pointer.config->isModify.value_or(false) : false;
            cc.originalMetricId = pointer.id;
            if (pointer.config)
                cc.workflowExteriorWorkflow = pointer.config->workflowExteriorWorkflow;
            c.config = target->config->copyWith(cc);
        }
        Metric resolved = target->copyWidth(c);
        if (!target->config)
            resolved.config.reset();
        if (!isPointer(resolved))
            return resolved;
        // The check uses the target's id because the merged element has the pointer's id, which is
        // in the set from the start; testing that one would report a cycle on any second hop.
        if (seen.contains(target->id)) {
            logCycle(process, control.id, target->id);
            return std::nullopt;
        }
        seen.insert(target->id);
        pointer = std::move(resolved);
    }
}

Value ControlBoxUtils::getJsonValue(const Process &process, const Metric &control,
                                    const std::optional<DataPath> &scopes, const Value &tab)
{
    if (isPointer(control)) {
        std::unique_ptr<GetterStrategy> getter = GetterStrategyFactory::create(process, control);
        if (!scopes)
            return getter->getValue();
        return StepMultiGetter(*scopes, std::move(getter)).getValue();
    }
    if (control.dataType == u"prestataire_container")
        return tab;
    const QString id = pathKey(control.id);
    if (scopes && !scopes->isEmpty()) {
        // The tab's value comes first, and a null there falls back to the top level. With scopes
        // of 12 and element 5, the path 12, 5 is read before 5 alone.
        const Value inTab = DataUtils::get(process.rawData, *scopes + DataPath{id});
        if (!inTab.isNull())
            return inTab;
    }
    return process.rawData.value(MapKey(id));
}

} // namespace tarvik
