/*
 * Builds test values from JSON literals and fills element and column records with just the fields
 * that tests vary, inline so that several test sources can include them.
 */
#pragma once

// Small builders for routine tests: routine elements, columns and rows from JSON text.

#include "core/json.h"
#include "models/process/metric.h"
#include "models/routine/gamme.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik::testing {

inline Value js(const char *text)
{
    return parseJson(QByteArray(text));
}

inline ValueMap jsMap(const char *text)
{
    return js(text).toMap();
}

// Leaving out the phase gives an element with no phase at all, which differs from phase_1.
inline Metric routineElement(qint64 id, qint64 modelId, std::optional<QString> phase = {},
                             bool pointerOrdre = false)
{
    Metric m;
    m.id = id;
    m.dataType = QStringLiteral("gamme_type_picker");
    MetricConfig config;
    config.gammeModeleId = modelId;
    config.gammePhase = std::move(phase);
    config.pointerOrdre = pointerOrdre;
    m.config = std::move(config);
    return m;
}

inline GammeModeleMetrique column(qint64 id, const char *dataType, bool isArticle = false,
                                  bool mandatory = false, std::optional<qint64> taille = {})
{
    GammeMetric metric;
    metric.id = id;
    metric.dataType = QString::fromLatin1(dataType);
    GammeMetricConfig config;
    config.obligatoire = mandatory;
    config.taille = taille;
    // The settings are copied here, so they must be complete before this line.
    metric.propertyValues = config;
    GammeModeleMetrique link;
    // Link and metric share one id, so a test can name a column by a single number.
    link.id = id;
    link.metrique = metric;
    link.isArticle = isArticle;
    return link;
}

} // namespace tarvik::testing
