#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

#include <QString>

#include <optional>

namespace tarvik {

// The typed field of a table column: its cells' element type code, a value and the raw
// configuration that the cell views read key by key.
struct TableauChamp
{
    QString id;
    QString uiControlCode;
    QString value;
    ValueMap propertyValues;

    static TableauChamp fromJson(const ValueMap &json);

    friend bool operator==(const TableauChamp &, const TableauChamp &) = default;
};

// The translations of a column header.
struct TableauDataConfig
{
    std::optional<ValueMap> language;

    static TableauDataConfig fromJson(const ValueMap &json);

    friend bool operator==(const TableauDataConfig &, const TableauDataConfig &) = default;
};

// One column of a table form element.
struct TableauConfig
{
    qint64 id = 0;
    QString nom;
    qint64 taille = 0;
    TableauChamp champ;
    std::optional<TableauDataConfig> config;

    static TableauConfig fromJson(const ValueMap &json);

    friend bool operator==(const TableauConfig &, const TableauConfig &) = default;
};

TARVIK_DECLARED_ADAPTER(TableauConfig, 43);

TARVIK_DECLARED_ADAPTER(TableauChamp, 44);

TARVIK_DECLARED_ADAPTER(TableauDataConfig, 60);

} // namespace tarvik
