#pragma once

// Multi-tab steps: a step filled once per chosen person, contractor, department, table row or
// list value. Each tab is described by a map {"id", "targetId", "label", "type"}.

#include "core/value.h"
#include "models/process/process_step.h"
#include "services/process/form_utils.h"

#include <QList>
#include <QString>

namespace tarvik {

class ProviderBox;
class ServiceBox;
class UserBox;

// The boxes the tabs' names are read from.
struct StepTabBoxes
{
    const UserBox &users;
    const ProviderBox &providers;
    const ServiceBox &services;
};

class ProcessStepMultipleService
{
public:
    static bool isMultipleStep(const ProcessStep *step);
    // The tabs of the step, in tab order; the first designating setting that is a non-empty
    // list decides, even when it yields no tab. Names are looked up in the local store.
    static QList<ValueMap> getStepMultiple(const StepTabBoxes &boxes, const ProcessStep &step,
                                           const ValueMap &values, const MetricsById &elements);
    static QString genKey(const QString &value, const QString &prefix) { return prefix + value; }
};

} // namespace tarvik
