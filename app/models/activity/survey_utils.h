#pragma once

// Rules over readings that screens and holders share: the conformity tone of a numeric value,
// the order readings are shown in, and a control's value in a process value map.

#include "core/value.h"
#include "models/activity/survey.h"

#include <optional>

namespace tarvik {

enum class ValueTone : quint8 {
    Plain, // within the bounds, or nothing to judge
    OutOfBounds, // the value is a number outside the bounds
    PreviousOutOfBounds, // no number, and the previous value is one outside the bounds
};

// The number a value's text form reads as: plain decimal syntax only, so "1,5" is none.
std::optional<double> surveyNumber(const Value &value);
// An absent bound is not tested.
bool outsideBounds(double number, std::optional<double> min, std::optional<double> max);
ValueTone valueTone(const Value &value, const Value &previousValue, std::optional<double> min,
                    std::optional<double> max);

// Groups by equipment type (the group without one first, then ascending), each group ordered by
// `idx` with the readings without one last; a new list.
QList<Survey> sortSurveysWithGrouping(const QList<Survey> &surveys);

// The entry of a process value map under the control id written in decimals.
Value getMetricValue(qint64 controlId, const ValueMap &rawData);

} // namespace tarvik
