#pragma once

#include "core/value.h"

#include <optional>

namespace tarvik {

// An integer or a double as a double; null (and anything that is not a number) gives none.
std::optional<double> asDouble(const Value &number);

} // namespace tarvik
