#include "core/utils/object_utils.h"

namespace tarvik {

ValueMap cloneDeep(const ValueMap &map)
{
    ValueMap copy;
    copy.reserve(map.size());
    for (const auto &[key, value] : map) {
        if (value.isMap())
            copy.appendUnique(key, Value(cloneDeep(value.toMap())));
        else
            copy.appendUnique(key, value);
    }
    return copy;
}

} // namespace tarvik
