/*
 * Walks nested maps one text key at a time. The readers all end in get and answer null for a path
 * that cannot be followed, while set creates the maps it needs on the way.
 */
#include "services/process/data_utils.h"

namespace tarvik {

Value DataUtils::get(const ValueMap &map, const DataPath &path)
{
    if (path.isEmpty())
        return Value(map);
    const ValueMap *current = &map;
    // Stops before the last key, whose entry may be of any kind; only the entries on the way must
    // be maps.
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const Value *entry = current->find(MapKey(path[i]));
        if (!entry || !entry->isMap())
            return {};
        current = &entry->toMap();
    }
    const Value *last = current->find(MapKey(path.last()));
    return last ? *last : Value();
}

Value DataUtils::getDynamic(const Value &value, const DataPath &path)
{
    return value.isMap() ? get(value.toMap(), path) : Value();
}

Value DataUtils::getWithDefault(const ValueMap &map, const DataPath &path, const Value &fallback)
{
    Value v = get(map, path);
    return v.isNull() ? fallback : v;
}

Value DataUtils::getFallback(const ValueMap &map, const DataPath &path)
{
    Value v = get(map, path);
    // The empty-path test keeps the shortened length below from becoming negative.
    if (!v.isNull() || path.isEmpty())
        return v;
    return get(map, path.first(path.size() - 1));
}

ValueMap &DataUtils::set(ValueMap &data, const DataPath &path, Value value)
{
    Q_ASSERT(!path.isEmpty());
    ValueMap *current = &data;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        Value &entry = (*current)[MapKey(path[i])];
        // Moves into the stored entry by pointer, so the final insert changes the caller's data
        // and not a copy.
        current = &entry.map(); // a value of another kind becomes an empty map
    }
    current->insert(MapKey(path.last()), std::move(value));
    return data;
}

} // namespace tarvik
