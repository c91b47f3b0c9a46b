/*
 * Parses data boards, their columns and the pages of rows queried for them, and declares the
 * storage fields of all three. A board takes its columns from a nested table object and its
 * position from `copyWith`, not from the JSON. Equality and storage each cover a different part of
 * a board, so a new field needs a decision for both.
 */
#include "models/process/data_board.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

// A column without a size gets 1 and one without a position gets 0; the texts can stay unset.
DataColumn DataColumn::fromJson(const ValueMap &json)
{
    DataColumn c;
    c.id = json::required<qint64>(json, "id");
    c.nom = json::maybe<QString>(json, "nom");
    c.dataType = json::maybe<QString>(json, "dataType");
    c.itemDisplay = json::maybe<QString>(json, "item_display");
    c.taille = json::optional<qint64>(json, "taille", 1);
    c.idx = json::optional<qint64>(json, "idx", 0);
    return c;
}

Data Data::fromJson(const ValueMap &json)
{
    Data d;
    // The table object itself is required, but its "properties" are read only when they are a
    // list. Otherwise the board keeps its default columns.
    const ValueMap table = json::required<ValueMap>(json, "tableConfig");
    if (table.value("properties").isList())
        d.properties = json::required<QList<DataColumn>>(table, "properties");
    d.id = json::required<qint64>(json, "id");
    d.boardName = json::maybe<QString>(json, "boardName");
    d.queryCode = json::maybe<QString>(json, "queryCode");
    d.queryContent = json::maybe<QString>(json, "queryContent");
    if (json.value("menuItem").isMap())
        d.menuItem = MenuItem::fromJson(json.value("menuItem").toMap());
    // The position does not come from the server: it starts at 0 until `copyWith` sets it.
    d.idx = 0;
    return d;
}

// The parameter hides the member of the same name, and an unset argument clears the position
// instead of keeping it.
Data Data::copyWith(std::optional<qint64> idx) const
{
    Data d = *this;
    d.idx = idx;
    return d;
}

// Columns and menu item are not compared, so two boards that differ only in these count as equal,
// while a different position makes them unequal.
bool operator==(const Data &a, const Data &b)
{
    return a.id == b.id && a.boardName == b.boardName && a.queryCode == b.queryCode
            && a.queryContent == b.queryContent && a.idx == b.idx;
}

// Missing rows give an empty list and a missing page count gives 0; only the id is required.
DataQuery DataQuery::fromJson(const ValueMap &json)
{
    DataQuery q;
    q.id = json::required<qint64>(json, "id");
    q.items = json::optional<QList<ValueMap>>(json, "queryDatas", {});
    q.totalPage = json::optional<qint64>(json, "totalPage", 0);
    return q;
}

DataQuery DataQuery::copyWith(QList<ValueMap> items) const
{
    // The values are matched by position, so their order must follow the member order of
    // `DataQuery`. `items` is the parameter, so this object's own rows stay untouched.
    return DataQuery{id, std::move(items), totalPage};
}

// `idx` has no entry, so a board's position is not stored with it.
template<>
struct stored::Declared<Data>
{
    static constexpr Fields fields{
            field(0, &Data::id),           field(1, &Data::boardName), field(2, &Data::queryCode),
            field(3, &Data::queryContent), field(4, &Data::menuItem),  field(5, &Data::properties),
    };
};
template class DeclaredAdapter<Data>;

// Unlike a board, a column does store its `idx`.
template<>
struct stored::Declared<DataColumn>
{
    static constexpr Fields fields{
            field(0, &DataColumn::id),       field(1, &DataColumn::nom),
            field(2, &DataColumn::dataType), field(3, &DataColumn::itemDisplay),
            field(4, &DataColumn::taille),   field(5, &DataColumn::idx),
    };
};
template class DeclaredAdapter<DataColumn>;

template<>
struct stored::Declared<DataQuery>
{
    static constexpr Fields fields{
            field(0, &DataQuery::id),
            field(1, &DataQuery::items),
            field(2, &DataQuery::totalPage),
    };
};
template class DeclaredAdapter<DataQuery>;

} // namespace tarvik
