#pragma once

// Small builders of processes, steps and elements for the process rules, and a store over a
// temporary folder for the rules that read boxes.

#include "core/json.h"
#include "models/process/process.h"
#include "storages/abstract_box.h"
#include "support/api_test_helpers.h"
#include "support/json_text.h"
#include "support/shell_test_setup.h"
#include "support/test_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik::testing {

inline MetricConfig config(const char *jsonText)
{
    return MetricConfig::fromJson(jsonObject(jsonText));
}

inline Metric control(qint64 id, const char *type, std::optional<MetricConfig> cfg = std::nullopt)
{
    Metric m;
    m.id = id;
    m.name = QStringLiteral("element %1").arg(id);
    if (type)
        m.dataType = QString::fromLatin1(type);
    m.config = std::move(cfg);
    return m;
}

inline ProcessStep step(qint64 id, qint64 ordre, QList<Metric> metrics, Value cfg = {})
{
    ProcessStep s;
    s.id = id;
    s.nom = QStringLiteral("step %1").arg(id);
    s.ordre = ordre;
    s.metrics = std::move(metrics);
    s.config = std::move(cfg);
    return s;
}

inline Process process(qint64 id, QList<ProcessStep> steps, ValueMap rawData = {})
{
    Process p;
    p.id = id;
    p.number = QStringLiteral("P-%1").arg(id);
    p.workflow.id = 1;
    p.workflow.libelle = QStringLiteral("Permis");
    p.processSteps = std::move(steps);
    p.rawData = std::move(rawData);
    return p;
}

inline User user(qint64 id, const char *nom, const char *prenom)
{
    User u;
    u.id = id;
    u.nom = QString::fromUtf8(nom);
    u.prenom = QString::fromUtf8(prenom);
    u.fullName = u.nom + QLatin1Char(' ') + u.prenom;
    return u;
}

template<class T>
T withId(qint64 id)
{
    T t;
    t.id = id;
    return t;
}

// A store laid out as the program's, in use by the box classes while the test runs.
using StoreFixture = BoxStoreSetup;

} // namespace tarvik::testing
