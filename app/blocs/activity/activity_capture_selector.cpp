#include "blocs/activity/activity_capture_selector.h"

#include "blocs/process_form/process_formula_selector.h"

namespace tarvik {

bool isShowReleves(const ProcessFormulaState &state, bool defaultValue)
{
    const MetricsById &elements = selectGroupMetrics(state);
    const std::optional<Metric> equipment
            = getMetricByType(elements, QStringLiteral("equipment_picker"));
    const std::optional<Metric> readings
            = getMetricByType(elements, QStringLiteral("gamme_de_releves"));
    if (!equipment || !readings)
        return defaultValue;
    const ValueMap &values = selectRawData(state);
    const Value chosen = values.value(MapKey(QString::number(equipment->id)));
    const Value routine = values.value(MapKey(QString::number(readings->id)));
    if (chosen.isNull() || routine.isNull() || chosen.isList())
        return false;
    return defaultValue;
}

} // namespace tarvik
