#pragma once

// The mapper of each element type code.

#include "services/process/mapping/control_mapper.h"

namespace tarvik {

#define TARVIK_CONTROL_MAPPER(Name) \
    class Name final : public ControlMapper \
    { \
    public: \
        ValueMap mapping(const ControlContext &context, \
                         const ValueMap &rawDataDetail) const override; \
    };

TARVIK_CONTROL_MAPPER(ValueMapper)
TARVIK_CONTROL_MAPPER(StepRangeMapper)
TARVIK_CONTROL_MAPPER(BudgetCodeMapper)
TARVIK_CONTROL_MAPPER(NotSupportMapper)
TARVIK_CONTROL_MAPPER(DetailEquipmentMapper)

#undef TARVIK_CONTROL_MAPPER

} // namespace tarvik
