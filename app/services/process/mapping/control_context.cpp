/*
 * Reads an element's value from the process's raw data map under its decimal id. getArrayValue
 * goes through the virtual getValue, so static and nested contexts change both results.
 */
#include "services/process/mapping/control_context.h"

namespace tarvik {

Value ControlContext::rawValue() const
{
    return m_process->rawData.value(MapKey(getKey()));
}

Value ControlContext::getValue() const
{
    return rawValue();
}

ValueList ControlContext::getArrayValue() const
{
    const Value v = getValue();
    if (v.isNull())
        return {};
    if (v.isList())
        return v.toList();
    return ValueList{v};
}

StaticControlContext ControlContext::toStatic(Value data) const
{
    return StaticControlContext(*this, std::move(data));
}

NestedControlContext ControlContext::toNested(QString key) const
{
    return NestedControlContext(*this, std::move(key));
}

Value NestedControlContext::getValue() const
{
    const Value raw = rawValue();
    // A raw value that is not a map has no entries and reads as null.
    return raw.isMap() ? raw.toMap().value(MapKey(m_key)) : Value();
}

} // namespace tarvik
