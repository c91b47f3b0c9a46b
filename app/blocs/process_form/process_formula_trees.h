#pragma once

// How the process form derives what it shows from a process: the step records of the visible
// steps, the element map, the element trees with pointers resolved, and the step buttons.

#include "core/value.h"
#include "models/process/metric.h"
#include "models/process/process.h"
#include "models/process/process_step.h"
#include "services/process/form_utils.h"

#include <QList>
#include <QMap>

#include <optional>

namespace tarvik {

class Clock;

// One record per visible model step, in model order: the first record of that step, or a fresh
// one (not valid, id = the millisecond of the current second).
QList<ProcessDetail> getProcessSteps(const Process &process, const Clock &clock);

// Every non-button element of every model step, then of the references.
MetricsById groupProcessMetrics(const Process &process);

// The element to display for an element that may point to another one.
Metric parsePointer(const Metric &element, const MetricsById &elements);

// The top-level elements, in list order, each with its children nested by `idx`.
QList<Metric> buildMetricTree(const QList<Metric> &elements);

// The displayed element tree of a model step; empty without step or elements.
QList<Metric> getStepElementTree(std::optional<qint64> stepId,
                                 const QList<ProcessStep> &processSteps,
                                 const MetricsById &elements);

// The element tree of every model step, by step order.
QMap<qint64, QList<Metric>> getStepMetrics(const QList<ProcessStep> &processSteps,
                                           const MetricsById &elements);

// The buttons of every model step that has elements, by step id.
QMap<qint64, QList<Metric>> groupActionMetrics(const QList<ProcessStep> &processSteps);

// The elements, flat, of every model step whose order is at most the given step's.
QList<Metric> getPreviousMetrics(std::optional<qint64> stepId,
                                 const QList<ProcessStep> &processSteps);

// The value map without the values of the hidden elements of the model steps.
ValueMap withoutHiddenValues(const Process &process, ValueMap rawData);

} // namespace tarvik
