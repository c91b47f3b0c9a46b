/*
 * Copies nested maps recursively and picks the integers out of a list value.
 */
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

QList<qint64> intsOf(const Value &list)
{
    QList<qint64> out;
    // Other elements are skipped, doubles included, so positions may shift.
    for (const Value &v : list.toList()) {
        if (v.isInt())
            out.append(v.toInt());
    }
    return out;
}

} // namespace tarvik
