#pragma once

// What the process screen hands back to its opener when it closes: the ids of the processes it
// changed, whose stored copies are current. A process handed over whole may be a partial one (a
// step validated offline keeps no workflow), which no strict reader accepts.

#include "core/value.h"

#include <QList>

#include <optional>

namespace tarvik {

Value processScreenResult(qint64 changedId);

// The ids of a result; an empty list for a screen left without a result. None when the result
// is not a list of ids.
std::optional<QList<qint64>> processScreenResultIds(const Value &result);

} // namespace tarvik
