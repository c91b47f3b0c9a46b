#pragma once

// What any form reads of an element the same way, whichever feature draws it.

#include "models/process/metric.h"

#include <QString>
#include <QStringList>

namespace tarvik {

// The element's key, or its id as text.
QString elementKey(const Metric &element);
// Whether the element takes several values ("multipleSelection").
bool isMultiple(const Metric &element);
// Several values on one line, with the comma of the interface's language: the Arabic one in a
// right to left interface, where a Latin ", " reads as out of place.
QString joinedValues(const QStringList &values);

} // namespace tarvik
