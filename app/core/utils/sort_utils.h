#pragma once

#include <optional>

namespace tarvik {

// A three-way comparison that puts nulls last: 0 for two nulls, 1 when only a is null, -1 when
// only b is null, else the natural order of the two values.
template<class T>
int compareNulls(const std::optional<T> &a, const std::optional<T> &b)
{
    if (!a && !b)
        return 0;
    if (!a)
        return 1;
    if (!b)
        return -1;
    if (*a < *b)
        return -1;
    if (*b < *a)
        return 1;
    return 0;
}

} // namespace tarvik
