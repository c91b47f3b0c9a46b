#pragma once

// Builds a JSON object from alternating keys and values without a braced list: GCC 12 destroys
// the backing array of an initializer list inside a coroutine twice, so the sign-in coroutines
// build their bodies through this instead.

#include "core/value.h"

#include <utility>

namespace tarvik::auth_fields {

inline void add(ValueMap &) { }

template<class V, class... Rest>
void add(ValueMap &map, const char *key, V &&value, Rest &&...rest)
{
    map.insert(MapKey(key), Value(std::forward<V>(value)));
    add(map, std::forward<Rest>(rest)...);
}

template<class... Args>
ValueMap object(Args &&...args)
{
    ValueMap map;
    add(map, std::forward<Args>(args)...);
    return map;
}

} // namespace tarvik::auth_fields
