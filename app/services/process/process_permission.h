#pragma once

// Whether the signed-in user may edit an open process form or run one of its step actions,
// decided from the rules the process carries ("authorities"). Pure reads: nothing is changed.

#include "core/value.h"
#include "models/access/authentication.h"
#include "models/process/metric.h"
#include "models/process/process.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tarvik {

using ElementsById = QMap<qint64, Metric>;

class ProcessPermission
{
public:
    static constexpr qint64 kEditType = 1;
    static constexpr qint64 kForwardType = 2;

    // A null session is refused: nobody signed in edits nor acts.
    static bool hasEditPermission(const Authentication *authentication,
                                  const QList<ProcessAuthorization> &rules,
                                  const ElementsById &elements, const Process &process,
                                  const QList<ProcessDetail> &details, const ValueMap &rawData);
    static bool hasActionPermission(const Authentication *authentication,
                                    const QList<ProcessAuthorization> &rules,
                                    const ElementsById &elements, const Process &process,
                                    const QList<ProcessDetail> &details, const ValueMap &rawData,
                                    qint64 type, std::optional<qint64> actionId = std::nullopt);

    // Whether one rule holds for the user.
    static bool checkCondition(const Authentication &authentication,
                               const ProcessAuthorization &rule, const ElementsById &elements,
                               const Process &process, const QList<ProcessDetail> &details,
                               const ValueMap &rawData);
    // Whether an element's value designates the user.
    static bool checkMetricCondition(const Authentication &authentication, const Metric &element,
                                     const Value &value, const Process *process);

private:
    static bool checkPermission(const Authentication &authentication,
                                const QList<ProcessAuthorization> &rules,
                                const ElementsById &elements, const Process &process,
                                const QList<ProcessDetail> &details, const ValueMap &rawData,
                                qint64 type, std::optional<qint64> actionId, bool modifiable);
};

} // namespace tarvik
