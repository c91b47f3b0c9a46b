#pragma once

// Data boards: named server queries whose rows are shown as paged lists.

#include "core/value.h"
#include "database/record_codec.h"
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

class DataAdapter final : public EntityAdapter<Data>
{
public:
    static constexpr int kTypeId = 82;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const Data &e, const TypeCodec &codec) const override;
    Data readFields(const RecordReader &fields) const override;
};

class DataColumnAdapter final : public EntityAdapter<DataColumn>
{
public:
    static constexpr int kTypeId = 83;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const DataColumn &e, const TypeCodec &codec) const override;
    DataColumn readFields(const RecordReader &fields) const override;
};

class DataQueryAdapter final : public EntityAdapter<DataQuery>
{
public:
    static constexpr int kTypeId = 84;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const DataQuery &e, const TypeCodec &codec) const override;
    DataQuery readFields(const RecordReader &fields) const override;
};

} // namespace tarvik
