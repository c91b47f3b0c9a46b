#pragma once

// The display values of a process ("rawDataDetail"): each element's text by its mapper, then the
// process-level values.

#include "core/value.h"
#include "models/process/process.h"

namespace tarvik {

class ProcessMapper
{
public:
    // A copy of the map with the process-level values set. A server date text that does not
    // parse counts as absent: the keys it would write keep what the map held.
    static ValueMap mapping(const Process &process, const ValueMap &rawDataDetail);
};

class ProcessMappingService
{
public:
    // Maps every element of every step but the multi-tab ones, in order. A mapper that fails
    // leaves the display values as they were before its element, and the walk goes on.
    static ValueMap mappingDetails(const Process &process);
};

} // namespace tarvik
