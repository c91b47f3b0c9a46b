#pragma once

#include "core/value.h"

#include <optional>

namespace tarvik {

// An optional field as JSON: its value, or null when it holds none.
template<class T>
Value orNull(const std::optional<T> &v)
{
    return v ? Value(*v) : Value();
}

} // namespace tarvik
