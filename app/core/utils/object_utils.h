#pragma once

#include "core/value.h"

namespace tarvik {

// A copy of the map in which every nested map is a copy of its own, recursively. Lists and all
// other values are not copied: the copy shares them with the source until either side changes.
ValueMap cloneDeep(const ValueMap &map);

// The integers of a list value, in order; anything else in it is left out.
QList<qint64> intsOf(const Value &list);

} // namespace tarvik
