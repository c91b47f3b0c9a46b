#include "services/process/mapping/control_mappers.h"

#include "services/process/display_text.h"

namespace tarvik {

ValueMap ValueMapper::mapping(const ControlContext &context, const ValueMap &rawDataDetail) const
{
    const Value v = context.getValue();
    if (v.isNull())
        return rawDataDetail;
    ValueMap r = rawDataDetail;
    r.insert(MapKey(context.getKey()), valueText(v));
    return r;
}

ValueMap StepRangeMapper::mapping(const ControlContext &, const ValueMap &rawDataDetail) const
{
    return rawDataDetail;
}

ValueMap BudgetCodeMapper::mapping(const ControlContext &, const ValueMap &rawDataDetail) const
{
    return rawDataDetail;
}

ValueMap NotSupportMapper::mapping(const ControlContext &, const ValueMap &rawDataDetail) const
{
    return rawDataDetail;
}

ValueMap DetailEquipmentMapper::mapping(const ControlContext &context,
                                        const ValueMap &rawDataDetail) const
{
    ValueMap r = rawDataDetail;
    r.insert(MapKey(context.getKey()), QString());
    return r;
}

} // namespace tarvik
