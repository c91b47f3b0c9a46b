#pragma once

#include "core/value.h"
#include "database/record_codec.h"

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

class TableauConfigAdapter final : public EntityAdapter<TableauConfig>
{
public:
    static constexpr int kTypeId = 43;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const TableauConfig &e,
                     const TypeCodec &codec) const override;
    TableauConfig readFields(const RecordReader &fields) const override;
};

class TableauChampAdapter final : public EntityAdapter<TableauChamp>
{
public:
    static constexpr int kTypeId = 44;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const TableauChamp &e,
                     const TypeCodec &codec) const override;
    TableauChamp readFields(const RecordReader &fields) const override;
};

class TableauDataConfigAdapter final : public EntityAdapter<TableauDataConfig>
{
public:
    static constexpr int kTypeId = 60;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const TableauDataConfig &e,
                     const TypeCodec &codec) const override;
    TableauDataConfig readFields(const RecordReader &fields) const override;
};

} // namespace tarvik
