#include "blocs/process_form/process_formula_trees.h"

#include "blocs/process_form/process_form_log.h"
#include "core/clock.h"
#include "core/log.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tarvik {

namespace {

bool isButton(const Metric &m)
{
    return m.dataType == u"button";
}

bool isHidden(const Metric &m)
{
    return m.hidden.value_or(false);
}

using ChildrenByParent = QHash<qint64, QList<Metric>>;

// By `idx`; equal indices keep their list order, and children without one come after the others.
QList<Metric> sortedByIdx(QList<Metric> children)
{
    std::stable_sort(children.begin(), children.end(), [](const Metric &a, const Metric &b) {
        if (!a.idx || !b.idx)
            return a.idx.has_value() && !b.idx.has_value();
        return *a.idx < *b.idx;
    });
    return children;
}

Metric attachChildren(const Metric &parent, const QList<Metric> &children,
                      const ChildrenByParent &grouping, qint64 depth)
{
    if (children.isEmpty())
        return parent;
    Metric out = parent;
    QList<Metric> attached = parent.children.value_or(QList<Metric>());
    for (const Metric &child : children) {
        Metric copy = child;
        copy.level = depth;
        const auto own = grouping.constFind(child.id);
        if (own != grouping.cend())
            copy = attachChildren(copy, sortedByIdx(*own), grouping, depth + 1);
        attached.append(std::move(copy));
    }
    out.children = std::move(attached);
    return out;
}

const ProcessStep *findStep(const QList<ProcessStep> &steps, qint64 id)
{
    for (const ProcessStep &s : steps) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

// One resolution step: the element shown for `pointer` when it points at `target`.
Metric resolveOnce(const Metric &pointer, const Metric &target)
{
    const QString key = QStringLiteral("%1-%2").arg(pointer.id).arg(target.id);
    if (target.dataType == u"signature_field") {
        Metric shown = pointer;
        shown.key = key;
        shown.dataType = QStringLiteral("signatory");
        return shown;
    }
    Metric shown = target;
    shown.id = pointer.id;
    shown.name = pointer.name;
    shown.idx = pointer.idx;
    shown.key = key;
    shown.origin = pointer.origin ? pointer.origin : std::make_shared<const Metric>(pointer);
    if (target.config) {
        const std::optional<MetricConfig> &own = pointer.config;
        MetricConfig::Changes c;
        c.isModify = own ? own->isModify.value_or(false) : false;
        c.modifiable = own ? own->modifiable.value_or(false) : false;
        c.required = own ? own->required.value_or(false) : false;
        c.originalMetricId = pointer.id;
        if (own) {
            c.workflowExteriorWorkflow = own->workflowExteriorWorkflow;
            c.language = own->language;
        }
        shown.config = target.config->copyWith(c);
    } else {
        shown.config.reset();
    }
    return shown;
}

} // namespace

QList<ProcessDetail> getProcessSteps(const Process &process, const Clock &clock)
{
    QList<ProcessDetail> out;
    for (const ProcessStep &step : process.processSteps) {
        if (step.hidden.value_or(false))
            continue;
        const ProcessDetail *record = nullptr;
        for (const ProcessDetail &d : process.processDetails) {
            if (d.etape && d.etape->id == step.id) {
                record = &d;
                break;
            }
        }
        if (record) {
            ProcessDetail::Changes shown;
            shown.hidden = step.hidden;
            out.append(record->copyWith(shown));
            continue;
        }
        ProcessDetail fresh;
        fresh.id = clock.now().time().msec();
        fresh.isValid = false;
        fresh.etape = step;
        fresh.hidden = step.hidden;
        out.append(std::move(fresh));
    }
    return out;
}

MetricsById groupProcessMetrics(const Process &process)
{
    return groupControls(process);
}

Metric parsePointer(const Metric &element, const MetricsById &elements)
{
    QSet<qint64> seen{element.id};
    Metric shown = element;
    for (;;) {
        if (!shown.config || !shown.config->targetId)
            return shown;
        const Metric *target = elements.find(*shown.config->targetId);
        if (!target)
            return shown;
        if (seen.contains(target->id)) {
            qCWarning(lcLogicProcess).nospace()
                    << "the pointer chain of element " << element.id << " comes back to element "
                    << target->id << "; shown unresolved";
            return element;
        }
        seen.insert(target->id);
        shown = resolveOnce(shown, *target);
        if (shown.dataType != u"pointer_field")
            return shown;
    }
}

QList<Metric> buildMetricTree(const QList<Metric> &elements)
{
    QList<Metric> roots;
    ChildrenByParent grouping;
    for (const Metric &m : elements) {
        if (m.parentId)
            grouping[*m.parentId].append(m);
        else
            roots.append(m);
    }
    QList<Metric> out;
    out.reserve(roots.size());
    for (const Metric &root : roots) {
        Metric copy = root;
        copy.level = 0;
        const auto children = grouping.constFind(root.id);
        if (children != grouping.cend())
            copy = attachChildren(copy, sortedByIdx(*children), grouping, 1);
        out.append(std::move(copy));
    }
    return out;
}

QList<Metric> getStepElementTree(std::optional<qint64> stepId,
                                 const QList<ProcessStep> &processSteps,
                                 const MetricsById &elements)
{
    if (!stepId || processSteps.isEmpty())
        return {};
    const ProcessStep *step = findStep(processSteps, *stepId);
    if (!step || !step->metrics)
        return {};
    QList<Metric> shown;
    for (const Metric &m : *step->metrics) {
        if (!isHidden(m) && !isButton(m))
            shown.append(parsePointer(m, elements));
    }
    return buildMetricTree(shown);
}

QMap<qint64, QList<Metric>> getStepMetrics(const QList<ProcessStep> &processSteps,
                                           const MetricsById &elements)
{
    QMap<qint64, QList<Metric>> out;
    for (const ProcessStep &s : processSteps)
        out.insert(s.ordre, getStepElementTree(s.id, processSteps, elements));
    return out;
}

QMap<qint64, QList<Metric>> groupActionMetrics(const QList<ProcessStep> &processSteps)
{
    QMap<qint64, QList<Metric>> out;
    for (const ProcessStep &s : processSteps) {
        if (!s.metrics)
            continue;
        QList<Metric> buttons;
        for (const Metric &m : *s.metrics) {
            if (isButton(m))
                buttons.append(m);
        }
        out.insert(s.id, std::move(buttons));
    }
    return out;
}

QList<Metric> getPreviousMetrics(std::optional<qint64> stepId,
                                 const QList<ProcessStep> &processSteps)
{
    const ProcessStep *step = stepId ? findStep(processSteps, *stepId) : nullptr;
    const qint64 order = step ? step->ordre : -1;
    QList<Metric> out;
    for (const ProcessStep &s : processSteps) {
        if (s.ordre <= order && s.metrics)
            out.append(*s.metrics);
    }
    return out;
}

ValueMap withoutHiddenValues(const Process &process, ValueMap rawData)
{
    for (const ProcessStep &s : process.processSteps) {
        if (!s.metrics)
            continue;
        for (const Metric &m : *s.metrics) {
            if (isHidden(m))
                rawData.remove(MapKey(QString::number(m.id)));
        }
    }
    return rawData;
}

} // namespace tarvik
