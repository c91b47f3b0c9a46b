#pragma once

// One mapper per element type code turns an element's raw value into its display values.
// Mappers hold no state and never change the map they are given: they return a changed copy.

#include "core/value.h"
#include "services/process/mapping/control_context.h"

#include <QString>

#include <memory>
#include <stdexcept>

namespace tarvik {

// A value a mapper cannot read (of an unexpected kind, or a text that does not parse).
class MappingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ControlMapper
{
public:
    virtual ~ControlMapper() = default;
    virtual ValueMap mapping(const ControlContext &context,
                             const ValueMap &rawDataDetail) const = 0;
};

class ControlMapperFactory
{
public:
    // The mapper of the element's type code; an unknown or absent code gets NotSupportMapper.
    static std::unique_ptr<ControlMapper> create(const Metric &control);
};

} // namespace tarvik
