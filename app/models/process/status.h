#pragma once

#include "core/value.h"
#include "database/record_codec.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// A state the company defines for its equipment and articles.
struct Status
{
    qint64 id = 0;
    QString libelle;
    std::optional<QString> color;
    std::optional<qint64> idx;
    std::optional<ValueMap> config;
    std::optional<QString> icon;

    static Status fromJson(const ValueMap &json);

    friend bool operator==(const Status &, const Status &) = default;
};

// One logged padlock event; every field may be absent.
struct StatusPadlock
{
    std::optional<QString> from;
    std::optional<qint64> userId;
    std::optional<QString> createAt;
    std::optional<qint64> inputStatus;
    std::optional<qint64> outputStatus;
    std::optional<qint64> currentStatus;

    static StatusPadlock fromJson(const ValueMap &json);
    ValueMap toJson() const;

    friend bool operator==(const StatusPadlock &, const StatusPadlock &) = default;
};

// The present padlock situation of an equipment: its log and how many padlocks are placed.
struct CurrentStatusPadlock
{
    std::optional<QList<StatusPadlock>> logs;
    std::optional<qint64> count;

    static CurrentStatusPadlock fromJson(const ValueMap &json);
    ValueMap toJson() const;

    friend bool operator==(const CurrentStatusPadlock &, const CurrentStatusPadlock &) = default;
};

class StatusAdapter final : public EntityAdapter<Status>
{
public:
    static constexpr int kTypeId = 34;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const Status &e, const TypeCodec &codec) const override;
    Status readFields(const RecordReader &fields) const override;
};

class StatusPadlockAdapter final : public EntityAdapter<StatusPadlock>
{
public:
    static constexpr int kTypeId = 89;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const StatusPadlock &e,
                     const TypeCodec &codec) const override;
    StatusPadlock readFields(const RecordReader &fields) const override;
};

class CurrentStatusPadlockAdapter final : public EntityAdapter<CurrentStatusPadlock>
{
public:
    static constexpr int kTypeId = 90;
    int typeId() const override { return kTypeId; }

protected:
    void writeFields(BinaryWriter &out, const CurrentStatusPadlock &e,
                     const TypeCodec &codec) const override;
    CurrentStatusPadlock readFields(const RecordReader &fields) const override;
};

} // namespace tarvik
