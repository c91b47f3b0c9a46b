#pragma once

#include "core/value.h"
#include "database/declared_fields.h"
#include "models/process/metric.h"
#include "models/process/process_step.h"
#include "models/process/tableau.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// A workflow model: a labelled, coloured list of steps.
struct Workflow
{
    qint64 id = 0;
    QString libelle;
    std::optional<QString> package;
    QList<ProcessStep> etapes;
    std::optional<ValueMap> config;
    std::optional<bool> isUserColor;
    std::optional<QString> color;
    std::optional<QString> icon;

    static Workflow fromJson(const ValueMap &json);
    ValueMap toJson() const;

    friend bool operator==(const Workflow &, const Workflow &) = default;
};

// The display configuration of a board.
struct PageConfig
{
    Value language;
    std::optional<qint64> mobileScreenSelected;
    std::optional<qint64> tabletScreenSelected;
    std::optional<TableauOrderConfig> order;

    static PageConfig fromJson(const ValueMap &json);

    friend bool operator==(const PageConfig &, const PageConfig &) = default;
};

// A board of the menu: its workflows and the columns of its process list. `icon` takes no part
// in equality.
struct Page
{
    qint64 id = 0;
    QString nom;
    std::optional<QString> icon;
    QList<Workflow> workflows;
    std::optional<QList<Metric>> metriques;
    std::optional<QString> order;
    std::optional<PageConfig> config;
    std::optional<qint64> gammeModeleId;

    static Page fromJson(const ValueMap &json);

    friend bool operator==(const Page &a, const Page &b);
};

TARVIK_DECLARED_ADAPTER(Workflow, 9);

TARVIK_DECLARED_ADAPTER(Page, 8);

TARVIK_DECLARED_ADAPTER(PageConfig, 42);

} // namespace tarvik
