#pragma once

// What any form reads of an element the same way, whichever feature draws it.

#include "models/process/metric.h"

#include <QString>

namespace tarvik {

// The element's key, or its id as text.
QString elementKey(const Metric &element);
// Whether the element takes several values ("multipleSelection").
bool isMultiple(const Metric &element);

} // namespace tarvik
