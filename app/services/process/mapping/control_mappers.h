/*
 * Declares the mapper classes through one macro, since they have the same shape and differ only in
 * what their mapping does. The factory creates them by type code and hands them out as
 * ControlMapper.
 */
#pragma once

// The mapper of each element type code.

#include "services/process/mapping/control_mapper.h"

namespace tarvik {

// Each name needs its own definition of mapping, or linking fails. A new class is also not chosen
// for any element until the factory table lists a code for it.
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
TARVIK_CONTROL_MAPPER(DateMapper)
TARVIK_CONTROL_MAPPER(TimeMapper)
TARVIK_CONTROL_MAPPER(EquipmentMapper)
TARVIK_CONTROL_MAPPER(ArticleFamilyMapper)
TARVIK_CONTROL_MAPPER(ChoiceMapper)
TARVIK_CONTROL_MAPPER(UserMapper)
TARVIK_CONTROL_MAPPER(CompanyMapper)
TARVIK_CONTROL_MAPPER(ProvisionMapper)
TARVIK_CONTROL_MAPPER(RangeMapper)
TARVIK_CONTROL_MAPPER(StatusMapper)
TARVIK_CONTROL_MAPPER(CompanyAndUserMapper)
TARVIK_CONTROL_MAPPER(CompanyOrServiceMapper)
TARVIK_CONTROL_MAPPER(HabilitationMapper)
TARVIK_CONTROL_MAPPER(SupplierMapper)
TARVIK_CONTROL_MAPPER(WorkflowNumberMapper)
TARVIK_CONTROL_MAPPER(WorkflowCreatedMapper)
TARVIK_CONTROL_MAPPER(ValidateByMapper)
TARVIK_CONTROL_MAPPER(ValidateAtMapper)
TARVIK_CONTROL_MAPPER(CloneMapper)

#undef TARVIK_CONTROL_MAPPER

} // namespace tarvik
