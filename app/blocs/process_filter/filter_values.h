#pragma once

// The value pickers of a "Workflow" filter group: which picker a control element asks for, and
// how each picker's tree keys become the value reported to the filter sheet.

#include "core/value.h"
#include "models/process/metric.h"

#include <QStringList>

#include <optional>

namespace tarvik {

enum class FilterValuePicker {
    none,
    providerService, // contractors and departments in one tree
    provider,
    service,
    user,
    equipment,
    article,
    choice,
};

// The picker of a control element's data type; none without an element.
FilterValuePicker filterValuePickerOf(const std::optional<Metric> &control);
// The element configuration's "multipleSelection" (false when absent).
bool filterValueIsMultiple(const Value &controlJson);
// The element configuration's options, empty when absent.
QStringList filterValueOptions(const std::optional<Metric> &control);

// The department tree's report (a key, a list of keys or null) as a list of {"id": key} maps;
// a single key or nothing gives a one-item list (a map without id for nothing).
Value serviceSelectorValue(const Value &reported);
// The contractor and department tree's keys ("prestataire_<id>", "service_<id>") as
// {"companyId": [ids], "serviceId": [{"id": id}]}; keys whose id is no integer are skipped.
Value providerServiceValue(const Value &reported);

} // namespace tarvik
