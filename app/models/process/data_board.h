#pragma once

// Data boards: named server queries whose rows are shown as paged lists.

#include "core/value.h"
#include "database/declared_fields.h"
#include "models/access/menu_item.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

struct DataColumn
{
    qint64 id = 0;
    std::optional<QString> nom;
    std::optional<QString> dataType;
    std::optional<QString> itemDisplay;
    qint64 taille = 1;
    qint64 idx = 0;

    static DataColumn fromJson(const ValueMap &json);

    friend bool operator==(const DataColumn &, const DataColumn &) = default;
};

// The definition of one board. `idx` is set by the board feature and not stored; the menu entry
// and the columns take no part in equality.
struct Data
{
    qint64 id = 0;
    std::optional<QString> boardName;
    std::optional<QString> queryCode;
    std::optional<QString> queryContent;
    std::optional<MenuItem> menuItem;
    QList<DataColumn> properties;
    std::optional<qint64> idx;

    static Data fromJson(const ValueMap &json);
    Data copyWith(std::optional<qint64> idx) const;

    friend bool operator==(const Data &a, const Data &b);
};

// The rows of a board's query fetched so far.
struct DataQuery
{
    qint64 id = 0;
    QList<ValueMap> items;
    qint64 totalPage = 0;

    static DataQuery fromJson(const ValueMap &json);
    DataQuery copyWith(QList<ValueMap> items) const;

    friend bool operator==(const DataQuery &, const DataQuery &) = default;
};

TARVIK_DECLARED_ADAPTER(Data, 82);

TARVIK_DECLARED_ADAPTER(DataColumn, 83);

TARVIK_DECLARED_ADAPTER(DataQuery, 84);

} // namespace tarvik
