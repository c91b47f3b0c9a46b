#pragma once

// Read-only questions about the values of a process: the contractors it names, the operating
// modes of the current step or tab, the first value of a type, its equipment and its article.

#include "core/value.h"
#include "models/equipment/equipment.h"
#include "models/organisation/provider.h"
#include "models/organisation/provider_service.h"
#include "models/process/metric.h"
#include "models/process/process.h"
#include "models/risk/mode_operatoire.h"
#include "services/process/form_utils.h"

#include <QList>

#include <optional>

namespace tarvik {

class ModeOperatoireBox;
class ProviderBox;

class ProcessMetricService
{
public:
    // The first operating-mode element.
    static std::optional<Metric> getMetricByType(const MetricsById &elements);
};

class ProcessDataService
{
public:
    static Value getValueByDataType(const ValueMap &rawData, const MetricsById &elements,
                                    const QString &dataType);
    // The distinct items the contractor elements hold, in the order first met.
    static ValueList getValuesByDataType(const ValueMap &rawData, const MetricsById &elements);
    static ValueList getProviderIds(const Value &value);
    // The stored contractors the process names; a contractor tab names its own only.
    static QList<Provider> getProviders(const ProviderBox &providers, const ValueMap &rawData,
                                        const MetricsById &elements,
                                        const std::optional<ProviderService> &tab);
    // The stored operating modes of those contractors, or of the element itself without any.
    static QList<ModeOperatoire> getModeOperators(const ProviderBox &providers,
                                                  const ModeOperatoireBox &modes,
                                                  const ValueMap &rawData,
                                                  const MetricsById &elements,
                                                  const std::optional<ProviderService> &tab);
    static std::optional<Equipment> getGlobalEquipment(const Process &process);
    static std::optional<qint64> getGlobalArticleValuId(const Process &process);
};

} // namespace tarvik
