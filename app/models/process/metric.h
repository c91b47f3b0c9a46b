#pragma once

#include "core/value.h"
#include "database/declared_fields.h"
#include "models/process/metric_config.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tarvik {

// One form element: of a step, a process's references, a board column or a filter's control.
// `enable`, `canEdit` and `origin` are run-time values the form engine sets on copies; they are
// not stored, and `origin` takes no part in equality.
struct Metric
{
    qint64 id = 0;
    QString name;
    std::optional<QString> dataType;
    std::optional<qint64> idx;
    std::optional<MetricConfig> config;
    std::optional<QString> key;
    std::optional<QString> defaultColumn;
    std::optional<bool> mobile;
    std::optional<qint64> taille;
    std::optional<ValueMap> workflowMetric;
    std::optional<qint64> parentId;
    std::optional<qint64> level;
    std::optional<QList<Metric>> children;
    std::optional<bool> tablet;
    std::optional<bool> hidden = false;
    bool enable = false;
    std::shared_ptr<const Metric> origin;
    bool canEdit = false;

    static Metric fromJson(const ValueMap &json);

    struct Changes
    {
        std::optional<bool> canEdit;
        std::optional<QList<Metric>> children;
        std::optional<MetricConfig> config;
        std::optional<QString> dataType;
        std::optional<bool> enable;
        std::optional<bool> hidden;
        std::optional<qint64> id;
        std::optional<qint64> idx;
        std::optional<QString> key;
        std::optional<qint64> level;
        std::optional<QString> name;
        std::shared_ptr<const Metric> origin;
    };
    // Given changes replace their fields; everything else is carried over.
    Metric copyWidth(const Changes &changes) const;

    friend bool operator==(const Metric &a, const Metric &b);
};

TARVIK_DECLARED_ADAPTER(Metric, 28);

} // namespace tarvik
