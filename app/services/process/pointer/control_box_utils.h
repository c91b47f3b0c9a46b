#pragma once

// Lookups of a process's elements shared by the form rules, and how a pointer element finds its
// target. A chain of pointers that comes back to an element already met is logged and read as
// having no target.

#include "core/value.h"
#include "models/process/metric.h"
#include "models/process/process.h"
#include "services/process/data_utils.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

class PointerUtils
{
public:
    // The first of the process's references whose id is the element's `targetId`.
    static std::optional<Metric> getTarget(const Process &process, const Metric &control);
    // The element at the end of the element's chain of pointers.
    static std::optional<Metric> getTemplate(const Process &process, const Metric &control);
    // The stored parent process when the pointer names its workflow, else the process itself.
    static Process getTargetProcess(const Process &process, const Metric &control);
};

class ControlBoxUtils
{
public:
    // Every element of every step, in step order.
    static QList<Metric> getControls(const Process &process);
    // The element's type code; for a pointer its template's, or "" when it has none.
    static QString getInferType(const Process &process, const Metric &control);
    static std::optional<Metric> getGlobalEquipmentControl(const Process &process);
    static std::optional<Metric> getGlobalArticleControl(const Process &process);
    // Whether the first step holding `control` also holds `target`.
    static bool isSameStep(const Process &process, const Metric &target, const Metric &control);
    // The element a pointer resolves to: its target's type, options and settings under the
    // pointer's id and name, the pointer kept as origin.
    static std::optional<Metric> parsePointer(const Metric &control, const Process &process);
    // The element's value, read through its pointer getter, its tab or its tab's scopes.
    static Value getJsonValue(const Process &process, const Metric &control,
                              const std::optional<DataPath> &scopes = std::nullopt,
                              const Value &tab = {});
};

} // namespace tarvik
