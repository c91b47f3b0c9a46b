#pragma once

// Board tables, process filters and the flat entries of the department and contractor trees.
// Held in memory by the screens; only the sort order has a stored form, as a page keeps it.

#include "core/value.h"
#include "database/declared_fields.h"
#include "models/process/metric.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// The sort order of a board: the key of the sorted column and the direction.
struct TableauOrderConfig
{
    QString id;
    std::optional<QString> type;

    static TableauOrderConfig fromJson(const ValueMap &json);
    TableauOrderConfig copyWith(std::optional<QString> type) const;

    friend bool operator==(const TableauOrderConfig &, const TableauOrderConfig &) = default;
};

struct TableauBoardConfig
{
    std::optional<TableauOrderConfig> order;
    ValueMap language;

    static TableauBoardConfig fromJson(const ValueMap &json);

    friend bool operator==(const TableauBoardConfig &, const TableauBoardConfig &) = default;
};

// The table definition of a page.
struct Tableau
{
    qint64 id = 0;
    QString nom;
    std::optional<TableauBoardConfig> config;

    static Tableau fromJson(const ValueMap &json);
    // "config" holds the configuration record itself, there being no JSON form of it.
    ValueMap toJson() const;

    friend bool operator==(const Tableau &, const Tableau &) = default;
};

// One filter condition, possibly with nested conditions. The table column and the workflow id
// take no part in equality.
struct ProcessFilter
{
    qint64 id = 0;
    Value key;
    QString name;
    std::optional<QList<ProcessFilter>> subCondition;
    std::optional<QString> type;
    Value value;
    Value workflowValue;
    std::optional<qint64> tableauColumn;
    std::optional<qint64> metrique;
    qint64 workflowId = 0;

    static ProcessFilter fromJson(const ValueMap &json);
    ValueMap toJson() const;
    ProcessFilter copyWith(std::optional<Value> workflowValue) const;

    friend bool operator==(const ProcessFilter &a, const ProcessFilter &b);
};

// One named filter of the process lists. `controlJson` keeps "control" as received so that it is
// written back unchanged.
struct ProcessFilterGroup
{
    Value id;
    QString libelle;
    std::optional<QList<ProcessFilter>> value;
    qint64 tableau = -1;
    bool isAll = false;
    QString type;
    std::optional<Metric> control;
    Value controlJson;

    static ProcessFilterGroup fromJson(const ValueMap &json);
    ValueMap toJson() const;

    friend bool operator==(const ProcessFilterGroup &a, const ProcessFilterGroup &b);
};

// One entry of a flat department or contractor list turned into a tree; the node key is the
// prefix followed by the value.
struct TreeItem
{
    qint64 value = 0;
    QString label;
    qint64 idx = 0;
    std::optional<qint64> level;
    std::optional<bool> expanded;
    std::optional<qint64> parentId;
    QString prefix;

    static TreeItem serializer(qint64 value, QString label, std::optional<bool> expanded = {},
                               qint64 idx = 0, std::optional<qint64> level = {},
                               std::optional<qint64> parentId = {}, QString prefix = {});
    TreeItem copyWith(std::optional<qint64> level, std::optional<bool> expanded = {}) const;

    friend bool operator==(const TreeItem &, const TreeItem &) = default;
};

TARVIK_DECLARED_ADAPTER(TableauOrderConfig, 91);

} // namespace tarvik
