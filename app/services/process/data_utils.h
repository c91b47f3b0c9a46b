#pragma once

// Path access into nested value maps. Every key of a path is looked up in its text form, so the
// process value map (keyed by element id as text) reads the same with ids or texts.

#include "core/value.h"

#include <QStringList>

namespace tarvik {

using DataPath = QStringList;

// The text form of a path key: an integer in decimal.
inline QString pathKey(qint64 id)
{
    return QString::number(id);
}

class DataUtils
{
public:
    // The entry at the path, or null when a key is missing or an entry on the way is no map. An
    // empty path gives the map itself.
    static Value get(const ValueMap &map, const DataPath &path);
    // `get` when the value is a map, else null.
    static Value getDynamic(const Value &value, const DataPath &path);
    static Value getWithDefault(const ValueMap &map, const DataPath &path, const Value &fallback);
    // `get`, or when that is null, `get` of the path without its last key.
    static Value getFallback(const ValueMap &map, const DataPath &path);
    // Sets the entry at the path (never empty), replacing any entry on the way that is no map
    // by an empty one. Returns `data`.
    static ValueMap &set(ValueMap &data, const DataPath &path, Value value);
};

} // namespace tarvik
