#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

#include <optional>

namespace tarvik {

// One permission entry of the company: the condition groups that decide who gets which rights
// ("EU") and the one target the rights apply to. Each target object is read only for its "id".
struct Permission
{
    qint64 id = 0;
    std::optional<ValueList> eu = {};
    std::optional<ValueList> euCopy; // the same list as `eu`, kept as a field of its own
    std::optional<ValueMap> menuItem = {};
    std::optional<ValueMap> tableau = {};
    std::optional<ValueMap> workflow = {};
    std::optional<ValueMap> categoryDocument = {};
    std::optional<ValueMap> filter = {};

    static Permission fromJson(const ValueMap &json);

    friend bool operator==(const Permission &, const Permission &) = default;
};

TARVIK_DECLARED_ADAPTER(Permission, 7);

} // namespace tarvik
