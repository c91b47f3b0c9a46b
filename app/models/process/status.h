#pragma once

#include "core/value.h"
#include "database/declared_fields.h"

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

TARVIK_DECLARED_ADAPTER(Status, 34);

TARVIK_DECLARED_ADAPTER(StatusPadlock, 89);

TARVIK_DECLARED_ADAPTER(CurrentStatusPadlock, 90);

} // namespace tarvik
