#pragma once

#include "core/out_of_line.h"
#include "core/value.h"
#include "database/declared_fields.h"
#include "models/document/document.h"
#include "models/people/user.h"
#include "models/process/metric.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// The configuration of a step as a map with text keys, whichever of the server's three shapes
// it came in (none or empty, a list holding the map, a map with overrides under "0").
// Throws JsonTypeError for any other value.
ValueMap getStepConfig(const Value &value);

// One step of a workflow model. `metrics` takes no part in equality; `logs` is filled by the
// form engine and not stored.
struct ProcessStep
{
    qint64 id = 0;
    QString nom;
    qint64 ordre = 0;
    std::optional<QList<Metric>> metrics;
    Value config;
    bool isValid = false;
    std::optional<bool> hidden;
    Value signatureConfig;
    Value etapePropriete;
    std::optional<qint64> etapeProprieteId;
    std::optional<bool> isUseSequencing;
    std::optional<ValueList> logs;

    static ProcessStep fromJson(const ValueMap &json);

    struct Changes
    {
        std::optional<QList<Metric>> metrics;
        std::optional<bool> isValid;
        std::optional<bool> hidden;
        std::optional<ValueList> logs;
    };
    ProcessStep copyWith(const Changes &changes) const;

    friend bool operator==(const ProcessStep &a, const ProcessStep &b);
};

// The realisation record of one step of a process. `utilisateur` takes no part in equality.
struct ProcessDetail
{
    qint64 id = 0;
    std::optional<bool> isValid;
    std::optional<QString> dateRealise;
    std::optional<QString> datePlanifie;
    std::optional<qint64> indice;
    // Out of line: a process holds a detail for each step, and most leave these unset or share
    // them with its other copies.
    OutOfLine<ProcessStep> etape;
    OutOfLine<Asset> asset;
    std::optional<bool> hidden;
    OutOfLine<User> utilisateur;

    static ProcessDetail fromJson(const ValueMap &json);

    struct Changes
    {
        std::optional<Asset> asset;
        std::optional<bool> hidden;
        std::optional<bool> isValid;
    };
    ProcessDetail copyWith(const Changes &changes) const;

    friend bool operator==(const ProcessDetail &a, const ProcessDetail &b);
};

TARVIK_DECLARED_ADAPTER(ProcessStep, 13);

TARVIK_DECLARED_ADAPTER(ProcessDetail, 10);

} // namespace tarvik
